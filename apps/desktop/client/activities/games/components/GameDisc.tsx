import { Disc3, Lightbulb } from 'lucide-react';

/** The light bulb of a quiz, or the vinyl of a blind test (turning while the game is live). */
export function GameDisc({ quiz, live, size }: { quiz: boolean; live: boolean; size: number }) {
  const Icon = quiz ? Lightbulb : Disc3;
  return (
    <span
      aria-hidden="true"
      className="flex shrink-0 items-center justify-center rounded-full bg-white/10"
      style={{ width: size, height: size }}
    >
      <Icon
        className={!quiz && live ? 'animate-spin' : ''}
        style={{ width: size * 0.6, height: size * 0.6, animationDuration: '4s' }}
      />
    </span>
  );
}

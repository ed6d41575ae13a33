import { occasionGradient, occasionOf } from '../services/occasions';

/** The occasion's icon in white on its gradient (or on translucent white, `onColour`). */
export function OccasionIcon({
  occasion,
  size = 40,
  onColour = false,
  radius = 'xl',
}: {
  occasion: string;
  size?: number;
  onColour?: boolean;
  radius?: 'md' | 'lg' | 'xl' | 'full';
}) {
  const Icon = occasionOf(occasion).icon;
  return (
    <span
      aria-hidden
      className={`inline-flex shrink-0 items-center justify-center rounded-${radius}`}
      style={{
        width: size,
        height: size,
        background: onColour ? 'rgba(255,255,255,0.18)' : occasionGradient(occasion),
      }}
    >
      <Icon color="white" size={Math.max(12, size / 2)} />
    </span>
  );
}

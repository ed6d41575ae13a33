import { useMemo } from 'react';

import { FADE_MS, useCelebration } from '../hooks/useCelebration';
import { celebrationCaption } from '../services/celebration';

interface FallingCoin {
  left: number;
  delay: number;
  duration: number;
  size: number;
  spin: number;
}

const randomBetween = (low: number, high: number) => low + Math.random() * (high - low);

function fallingCoins(): FallingCoin[] {
  return Array.from({ length: 12 }, () => ({
    left: randomBetween(0, 100),
    delay: randomBetween(0, 1.5),
    duration: randomBetween(2, 3.5),
    size: randomBetween(20, 36),
    spin: randomBetween(0.5, 1),
  }));
}

/** Announces a credit over the whole employee frame, once; a click closes it. */
export function CelebrationOverlay() {
  const { shown, close } = useCelebration();
  const coins = useMemo(() => (shown ? fallingCoins() : []), [shown?.credit]); // eslint-disable-line react-hooks/exhaustive-deps
  if (!shown) return null;
  return (
    <div
      role="dialog"
      aria-modal="true"
      aria-label="Récompense reçue"
      data-testid="celebration-overlay"
      onClick={close}
      className="fixed inset-0 z-[9999] flex cursor-pointer items-center justify-center overflow-hidden"
      style={{
        backgroundColor: 'rgba(0, 0, 0, 0.7)',
        opacity: shown.closing ? 0 : 1,
        transition: `opacity ${FADE_MS}ms ease-out`,
      }}
    >
      <style>{`
        @keyframes quorvel-coin-fall { from { transform: translateY(-10vh); } to { transform: translateY(110vh); } }
        @keyframes quorvel-coin-spin { from { transform: rotateY(0deg); } to { transform: rotateY(360deg); } }
      `}</style>
      {coins.map((coin, index) => (
        <span
          key={index}
          aria-hidden
          className="pointer-events-none absolute top-0"
          style={{
            left: `${coin.left}%`,
            animation: `quorvel-coin-fall ${coin.duration}s linear ${coin.delay}s infinite`,
          }}
        >
          <span
            className="flex items-center justify-center rounded-full font-bold text-amber-900"
            style={{
              width: coin.size,
              height: coin.size,
              fontSize: coin.size * 0.5,
              background: 'linear-gradient(135deg, #FFD700, #FFC107)',
              animation: `quorvel-coin-spin ${coin.spin}s linear infinite`,
            }}
          >
            ɱ
          </span>
        </span>
      ))}
      <div className="relative flex flex-col items-center gap-3 px-6 text-center">
        <span className="text-6xl" aria-hidden>
          🎉
        </span>
        <p className="font-extrabold" data-testid="celebration-amount">
          <span className="text-6xl" style={{ color: '#FFD700' }}>
            +{shown.credit.amount}
          </span>{' '}
          <span className="text-5xl" style={{ color: '#FFC107' }}>
            ɱ
          </span>
        </p>
        <p className="text-xl font-semibold text-white">{celebrationCaption(shown.credit)}</p>
        <p className="text-sm text-white/80">Cliquez pour fermer</p>
      </div>
    </div>
  );
}

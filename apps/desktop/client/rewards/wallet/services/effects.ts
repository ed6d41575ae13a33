// What the celebration overlay fires besides itself: confetti and a short coin chime. Both are
// extras: when either cannot run, the overlay shows without it.

const CONFETTI_COLOURS = ['#FFD700', '#FFC107', '#6366F1', '#8B5CF6', '#FFFFFF'];

export async function fireConfetti(): Promise<void> {
  try {
    const { default: confetti } = await import('canvas-confetti');
    const burst = { colors: CONFETTI_COLOURS, disableForReducedMotion: true, zIndex: 10_000 };
    void confetti({
      ...burst,
      particleCount: 80,
      spread: 70,
      scalar: 1.2,
      origin: { x: 0.2, y: 0.5 },
    });
    void confetti({
      ...burst,
      particleCount: 80,
      spread: 70,
      scalar: 1.2,
      origin: { x: 0.8, y: 0.5 },
    });
    setTimeout(() => {
      void confetti({
        ...burst,
        particleCount: 60,
        spread: 120,
        scalar: 1,
        origin: { x: 0.5, y: 0.3 },
      });
    }, 200);
  } catch (error) {
    console.info('[celebration] confetti unavailable:', error);
  }
}

/** Two bright notes, made on the spot (no sound file to load). */
export function playCoinChime(): void {
  try {
    const AudioContextClass = window.AudioContext;
    if (!AudioContextClass) return;
    const context = new AudioContextClass();
    void context.resume().catch(() => undefined);
    const notes: [number, number][] = [
      [1318.5, 0],
      [1975.5, 0.09],
    ];
    for (const [frequency, delay] of notes) {
      const oscillator = context.createOscillator();
      const gain = context.createGain();
      oscillator.type = 'triangle';
      oscillator.frequency.value = frequency;
      const start = context.currentTime + delay;
      gain.gain.setValueAtTime(0.0001, start);
      gain.gain.exponentialRampToValueAtTime(0.18, start + 0.02);
      gain.gain.exponentialRampToValueAtTime(0.0001, start + 0.45);
      oscillator.connect(gain).connect(context.destination);
      oscillator.start(start);
      oscillator.stop(start + 0.5);
    }
    setTimeout(() => void context.close().catch(() => undefined), 1000);
  } catch {
    // No sound on this machine: the overlay shows without it.
  }
}

import { useEffect, useState, type ReactNode } from 'react';

import { BrandMark } from '../../ui/BrandMark';
import { SIGN_IN_SLIDES, SLIDE_INTERVAL_MS } from './slides';

/** The two halves around the sign-in forms: the form on the left, the slides on the right. */
export function SignInFrame({ children }: { children: ReactNode }) {
  return (
    <div className="flex min-h-screen bg-background text-foreground">
      <section className="flex w-full flex-col px-6 py-8 sm:px-12 lg:w-1/2">
        <div className="flex items-center gap-2.5">
          <BrandMark className="h-9 w-9" />
          <span className="text-lg font-bold tracking-tight">Quorvel</span>
        </div>
        <div className="flex flex-1 items-center justify-center py-10">
          <div className="w-full max-w-sm">{children}</div>
        </div>
        <p className="text-center text-xs text-muted-foreground">
          © Quorvel · Bien-être au travail
        </p>
      </section>
      <SlideShow />
    </div>
  );
}

function SlideShow() {
  const [index, setIndex] = useState(0);

  // Restarts the 8-second timer after each change, so a click on a dot gets a full 8 seconds.
  useEffect(() => {
    const timer = setTimeout(
      () => setIndex((i) => (i + 1) % SIGN_IN_SLIDES.length),
      SLIDE_INTERVAL_MS,
    );
    return () => clearTimeout(timer);
  }, [index]);

  const slide = SIGN_IN_SLIDES[index]!;
  return (
    <section
      aria-label="Présentation de Quorvel"
      className="relative hidden overflow-hidden lg:flex lg:w-1/2 lg:items-end"
      style={{
        background: `radial-gradient(120% 90% at 80% 10%, ${slide.color}, #0c0f1d 70%)`,
        transition: 'background 700ms',
      }}
    >
      <div aria-hidden className="absolute inset-0">
        <div className="absolute -left-24 top-24 h-72 w-72 rounded-full bg-white/10 blur-3xl" />
        <div className="absolute right-10 top-1/3 h-40 w-40 rounded-[2.5rem] border border-white/20 bg-white/5 rotate-12" />
        <div className="absolute left-1/3 top-16 h-24 w-24 rounded-full border border-white/25" />
        <div className="absolute bottom-1/2 right-1/4 h-16 w-16 rounded-2xl bg-white/15 -rotate-6" />
      </div>
      <div className="relative z-10 w-full p-12 text-white">
        <div key={index} className="max-w-md animate-[slide-in_600ms_ease-out]">
          <span
            className="mb-4 inline-block h-1.5 w-12 rounded-full"
            style={{ backgroundColor: slide.color }}
          />
          <h2 className="mb-3 text-3xl font-bold leading-tight">{slide.title}</h2>
          <p className="text-base leading-relaxed text-white/80">{slide.text}</p>
        </div>
        <div className="mt-8 flex gap-2">
          {SIGN_IN_SLIDES.map((s, i) => (
            <button
              key={s.title}
              type="button"
              aria-label={s.title}
              aria-current={i === index}
              onClick={() => setIndex(i)}
              className={`h-2 rounded-full transition-all ${i === index ? 'w-8 bg-white' : 'w-2 bg-white/40 hover:bg-white/70'}`}
            />
          ))}
        </div>
      </div>
    </section>
  );
}

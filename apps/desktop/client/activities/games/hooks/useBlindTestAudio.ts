import { useCallback, useEffect, useRef, useState } from 'react';

import type { TrackQuestion } from '../services/gameService';

// A silent sound played on the first click or key press, so that later playback is allowed.
const SILENCE =
  'data:audio/wav;base64,UklGRiQAAABXQVZFZm10IBAAAAABAAEAQB8AAEAfAAABAAgAZGF0YQAAAAA=';

/** Preloads every track in full; plays one at a time. */
export function useBlindTestAudio(questions: TrackQuestion[]) {
  const elements = useRef(new Map<number, HTMLAudioElement>());
  // Counts of the current set of tracks (a new set starts from zero).
  const [progress, setProgress] = useState({ key: '', done: 0, ready: 0 });
  const [playing, setPlaying] = useState(false);
  const key = questions.map((q) => `${q.index}:${q.audioUrl}`).join('|');

  useEffect(() => {
    const map = new Map<number, HTMLAudioElement>();
    for (const question of questions) {
      if (!question.audioUrl) continue;
      const audio = new Audio();
      audio.preload = 'auto';
      let counted = false;
      const finish = (ok: boolean) => {
        if (counted) return;
        counted = true;
        setProgress((p) => {
          const base = p.key === key ? p : { key, done: 0, ready: 0 };
          return { key, done: base.done + 1, ready: base.ready + (ok ? 1 : 0) };
        });
        if (!ok) console.warn(`[BlindTestAudio] Failed to preload track ${question.index}`);
      };
      audio.addEventListener('canplaythrough', () => finish(true));
      audio.addEventListener('error', () => finish(false));
      audio.addEventListener('ended', () => setPlaying(false));
      audio.src = question.audioUrl;
      audio.load();
      map.set(question.index, audio);
    }
    elements.current = map;
    return () => {
      for (const audio of map.values()) {
        audio.pause();
        audio.src = '';
      }
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the tracks' addresses decide
  }, [key]);

  const stop = useCallback(() => {
    for (const audio of elements.current.values()) audio.pause();
    setPlaying(false);
  }, []);

  const play = useCallback(
    (index: number) => {
      stop();
      const audio = elements.current.get(index);
      if (!audio) {
        console.warn(`[BlindTestAudio] Track ${index} was not preloaded`);
        return;
      }
      audio.currentTime = 0;
      void audio.play().then(
        () => setPlaying(true),
        () => setPlaying(false),
      );
    },
    [stop],
  );

  const unlock = useCallback(() => {
    const silent = new Audio(SILENCE);
    silent.volume = 0;
    void silent.play().catch(() => {});
  }, []);

  const total = questions.filter((q) => q.audioUrl).length;
  const done = progress.key === key ? progress.done : 0;
  const ready = progress.key === key ? progress.ready : 0;
  return { total, done, ready, preloading: done < total, playing, play, stop, unlock };
}

import { describe, expect, it } from 'vitest';

import { enterState, nextState } from './phaseClock';

const base = {
  status: 'playing',
  currentQuestionIndex: 4,
  questionStartedAt: new Date('2026-01-01T10:00:00Z'),
  revealEndsAt: null,
  duration: 10,
  questionCount: 10,
  answeredAll: false,
  hasLeft: false,
  now: new Date('2026-01-01T10:00:06Z'),
};

describe('the play screen entering a game', () => {
  it.each([
    ['question 4 with 6 s gone of 10', base, { phase: 'playing', question: 4, timer: 4 }],
    [
      'question 0 at its first second runs the countdown first',
      { ...base, currentQuestionIndex: 0, now: base.questionStartedAt },
      { phase: 'countdown', question: 0, timer: 3 },
    ],
    [
      'a player who left waits',
      { ...base, hasLeft: true },
      { phase: 'waiting', question: 4, timer: 0 },
    ],
    [
      'every question answered waits on the last',
      { ...base, answeredAll: true },
      { phase: 'waiting', question: 9, timer: 0 },
    ],
    [
      'a reveal with 2 s left',
      { ...base, status: 'revealing', revealEndsAt: new Date('2026-01-01T10:00:08Z') },
      { phase: 'revealing', question: 4, timer: 2 },
    ],
  ])('%s', (_name, input, expected) => {
    expect(enterState(input)).toEqual(expected);
  });
});

describe('the local phase clock', () => {
  it('runs countdown, question, reveal, next question, and waits after the last', () => {
    let state = { phase: 'countdown' as const, question: 0, timer: 0 };
    const seen: string[] = [];
    let current: ReturnType<typeof nextState> = state;
    for (let step = 0; step < 6; step += 1) {
      current = nextState(current, 10, 2);
      seen.push(`${current.phase}:${current.question}:${current.timer}`);
    }
    expect(seen).toEqual([
      'playing:0:10',
      'revealing:0:3',
      'playing:1:10',
      'revealing:1:3',
      'waiting:1:0',
      'waiting:1:0',
    ]);
    state = { phase: 'countdown', question: 0, timer: 0 };
    expect(state.phase).toBe('countdown');
  });

  it('leaves the sudden-death intro to the server', () => {
    const intro = { phase: 'tiebreaker_intro' as const, question: 10, timer: 0 };
    expect(nextState(intro, 10, 10)).toBe(intro);
  });
});

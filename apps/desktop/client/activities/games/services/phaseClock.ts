// The play screen's own phase clock. Between the server's status changes it runs locally:
// countdown 3 s (+600 ms), D s per question, 3 s of reveal, each phase ending 50 ms after its
// timer reaches zero; the server's tiebreaker statuses and `finished` override it.
export type Phase =
  | 'waiting'
  | 'countdown'
  | 'playing'
  | 'revealing'
  | 'tiebreaker_intro'
  | 'tiebreaker_playing'
  | 'tiebreaker_revealing'
  | 'finished';

export interface ClockState {
  phase: Phase;
  question: number;
  timer: number;
}

export const COUNTDOWN_SECONDS = 3;
export const REVEAL_SECONDS = 3;

export interface EnterInput {
  status: string;
  currentQuestionIndex: number;
  questionStartedAt: Date | null;
  revealEndsAt: Date | null;
  duration: number;
  questionCount: number;
  answeredAll: boolean;
  hasLeft: boolean;
  now: Date;
}

/** Where the screen starts when the questions and the member's answers have loaded. */
export function enterState(input: EnterInput): ClockState {
  const i = input.currentQuestionIndex;
  if (input.hasLeft) return { phase: 'waiting', question: i, timer: 0 };
  if (input.answeredAll)
    return { phase: 'waiting', question: Math.max(0, input.questionCount - 1), timer: 0 };
  if (input.status === 'countdown')
    return { phase: 'countdown', question: 0, timer: COUNTDOWN_SECONDS };
  if (input.status === 'playing') {
    const elapsed = input.questionStartedAt
      ? Math.floor((input.now.getTime() - input.questionStartedAt.getTime()) / 1000)
      : 0;
    if (i > 0 || elapsed > 0) {
      return { phase: 'playing', question: i, timer: Math.max(1, input.duration - elapsed) };
    }
    return { phase: 'countdown', question: 0, timer: COUNTDOWN_SECONDS };
  }
  if (input.status === 'revealing') {
    const left = input.revealEndsAt
      ? Math.floor((input.revealEndsAt.getTime() - input.now.getTime()) / 1000)
      : 0;
    return { phase: 'revealing', question: i, timer: Math.max(1, left) };
  }
  return { phase: 'waiting', question: i, timer: 0 };
}

/** The phase after the timer of `state` ran out (the screen applies it 50 ms later). */
export function nextState(state: ClockState, duration: number, questionCount: number): ClockState {
  switch (state.phase) {
    case 'countdown':
      return { phase: 'playing', question: state.question, timer: duration };
    case 'playing':
      return { phase: 'revealing', question: state.question, timer: REVEAL_SECONDS };
    case 'revealing':
      return state.question + 1 >= questionCount
        ? { phase: 'waiting', question: state.question, timer: 0 }
        : { phase: 'playing', question: state.question + 1, timer: duration };
    case 'tiebreaker_playing':
      return { phase: 'tiebreaker_revealing', question: state.question, timer: REVEAL_SECONDS };
    case 'tiebreaker_revealing':
      return { phase: 'waiting', question: state.question, timer: 0 };
    default:
      return state;
  }
}

// What the check-in asks, in the member's words, with the colours of each choice.
import type { CategoryKey } from '../services/categories';
import type { CheckinStatus } from '../services/checkinModel';

export interface SituationChoice {
  value: CheckinStatus;
  label: string;
  description: string;
  colour: string;
}

export const SITUATIONS: readonly SituationChoice[] = [
  {
    value: 'working',
    label: 'En poste',
    description: 'Je travaille cette semaine',
    colour: '#6366F1',
  },
  {
    value: 'on_leave',
    label: 'En congé',
    description: 'Vacances, RTT, jour off',
    colour: '#F59E0B',
  },
  { value: 'sick', label: 'En arrêt', description: 'Arrêt maladie', colour: '#22C55E' },
];

export interface Question {
  key: CategoryKey;
  title: string;
  /** Labels of the values 1 to 5. */
  options: readonly [string, string, string, string, string];
  colour: string;
}

export const QUESTIONS: readonly Question[] = [
  {
    key: 'charge',
    title: 'Comment te sens-tu face à ta charge ?',
    options: ['Submergé(e)', 'Débordé(e)', 'Ça va', "À l'aise", "Très à l'aise"],
    colour: '#F97316',
  },
  {
    key: 'collaboration',
    title: 'Comment vis-tu le travail en équipe ?',
    options: ['Très mal', 'Difficilement', 'Correctement', 'Bien', 'Super bien'],
    colour: '#10B981',
  },
  {
    key: 'management',
    title: 'Te sens-tu accompagné(e) ?',
    options: ['Pas du tout', 'Peu', 'Moyennement', 'Oui', 'Très bien'],
    colour: '#8B5CF6',
  },
  {
    key: 'engagement',
    title: 'As-tu envie de donner le meilleur ?',
    options: ['Pas du tout', 'Peu', 'Moyennement', 'Oui', 'Absolument'],
    colour: '#EC4899',
  },
  {
    key: 'clarteAutonomie',
    title: 'Sais-tu où tu vas ?',
    options: ['Pas du tout', 'Pas vraiment', 'À peu près', 'Oui', 'Parfaitement'],
    colour: '#3B82F6',
  },
];

/** Colours of the values 1 to 5, from negative to positive. */
export const SCALE_COLOURS = ['#EF4444', '#F97316', '#FBBF24', '#84CC16', '#22C55E'] as const;
/** Light tints behind a selected option of the values 1 to 5. */
export const SCALE_TINTS = ['#FEF2F2', '#FFF7ED', '#FFFBEB', '#F7FEE7', '#F0FDF4'] as const;

/** Steps: 0 the situation, 1–5 the questions, 6 the result. */
export const STEP_COUNT = 6;
export const RESULT_STEP = 6;
/** Pause before the next question, so the member sees the choice register. */
export const NEXT_QUESTION_DELAY_MS = 300;
/** The answer assumed for a question left unanswered. */
export const DEFAULT_ANSWER = 3;

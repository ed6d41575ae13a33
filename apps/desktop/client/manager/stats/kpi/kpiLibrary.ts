// The KPI library: the fixed definitions, formulas, thresholds, bands, colours and tips that
// explain every manager indicator. The backend computes the figures; the views only explain them.

import { CATEGORY_KEYS, CATEGORY_LABELS, type CategoryKey } from '../../../mood';

export type KpiKey =
  | 'pulse'
  | 'mood'
  | 'participation'
  | 'activity'
  | 'healthScore'
  | 'gpi'
  | 'engagement'
  | 'cohesion'
  | 'trend'
  | 'stability';

export type KpiIconName =
  | 'gauge'
  | 'activity'
  | 'smile'
  | 'heart'
  | 'users'
  | 'target'
  | 'shield'
  | 'trending-up'
  | 'calendar';

export interface KpiBand {
  range: string;
  label: string;
  description: string;
  color: string;
}

export interface KpiHelp {
  key: KpiKey;
  title: string;
  icon: KpiIconName;
  color: string;
  threshold?: { value: number; max: number; unit: string };
  description: string;
  formula?: string;
  bands: KpiBand[];
  tips: string[];
}

const GREEN = '#22C55E';
const INDIGO = '#6366F1';
const AMBER = '#F59E0B';
const RED = '#EF4444';

export const KPI_HELP_CONTENT: Record<KpiKey, KpiHelp> = {
  pulse: {
    key: 'pulse',
    title: 'Score Pulse',
    icon: 'gauge',
    color: '#6366F1',
    threshold: { value: 50, max: 100, unit: '/100' },
    description:
      "Mesure la santé de votre équipe cette semaine. Combine le mood, la participation aux check-ins, l'activité (événements, jeux) et la tendance récente.",
    formula: 'Mood (40%) + Participation (30%) + Activité (20%) + Tendance (10%)',
    bands: [
      { range: '80-100', label: 'Excellent', description: 'Équipe en pleine forme', color: GREEN },
      { range: '60-79', label: 'Bon', description: 'Tout va bien', color: INDIGO },
      { range: '40-59', label: 'Modéré', description: 'Vigilance requise', color: AMBER },
      { range: '0-39', label: 'Critique', description: 'Action urgente', color: RED },
    ],
    tips: [
      'Un Pulse bas peut être ponctuel (vacances, période chargée)',
      "Regardez la tendance pour voir si c'est temporaire",
      'Comparez avec les semaines précédentes pour identifier les patterns',
    ],
  },
  mood: {
    key: 'mood',
    title: 'Mood moyen',
    icon: 'smile',
    color: '#EF4444',
    threshold: { value: 3, max: 5, unit: '/5' },
    description:
      'Note moyenne des check-ins de la semaine (1 à 5). Reflète le ressenti global des collaborateurs sur les 5 dimensions : charge, collaboration, management, engagement, clarté.',
    bands: [
      { range: '4.5-5', label: 'Excellent', description: 'Équipe très épanouie', color: GREEN },
      { range: '3.5-4.4', label: 'Bon', description: 'Bon niveau de bien-être', color: INDIGO },
      { range: '2.5-3.4', label: 'Modéré', description: 'À surveiller', color: AMBER },
      { range: '1-2.4', label: 'Critique', description: 'Intervention recommandée', color: RED },
    ],
    tips: [
      'Consultez le détail par catégorie pour identifier les points de friction',
      'Un mood en baisse sur plusieurs semaines nécessite une action',
      "Organisez des points d'équipe si le mood est inférieur à 3",
    ],
  },
  participation: {
    key: 'participation',
    title: 'Participation',
    icon: 'users',
    color: '#22C55E',
    threshold: { value: 50, max: 100, unit: '%' },
    description:
      "Pourcentage de collaborateurs ayant fait leur check-in cette semaine. Les déclarations d'absence (congé, arrêt) comptent comme participation. Un taux élevé signifie que les données sont représentatives.",
    bands: [
      { range: '80-100%', label: 'Excellent', description: 'Données très fiables', color: GREEN },
      { range: '60-79%', label: 'Bon', description: 'Données représentatives', color: INDIGO },
      {
        range: '40-59%',
        label: 'Modéré',
        description: 'Données à interpréter avec précaution',
        color: AMBER,
      },
      { range: '0-39%', label: 'Faible', description: 'Données peu fiables', color: RED },
    ],
    tips: [
      'Encouragez les check-ins en rappelant leur utilité',
      'Un taux faible peut biaiser les résultats du Pulse',
      'Identifiez les équipes avec faible participation',
    ],
  },
  activity: {
    key: 'activity',
    title: 'Activité',
    icon: 'calendar',
    color: '#F59E0B',
    description:
      "Nombre d'événements et de jeux organisés cette semaine. Reflète le dynamisme et les initiatives de cohésion d'équipe.",
    bands: [
      { range: '3+', label: 'Très actif', description: "Beaucoup d'initiatives", color: GREEN },
      { range: '1-2', label: 'Normal', description: 'Activité régulière', color: INDIGO },
      { range: '0', label: 'Calme', description: 'Semaine sans événement', color: AMBER },
    ],
    tips: [
      "Les événements favorisent la cohésion d'équipe",
      'Les BlindTests sont un bon moyen de créer du lien',
      "Variez les types d'activités pour toucher tout le monde",
    ],
  },
  healthScore: {
    key: 'healthScore',
    title: 'Score Santé',
    icon: 'activity',
    color: '#22C55E',
    threshold: { value: 50, max: 100, unit: '/100' },
    description:
      'Vision stratégique combinant le mood moyen, la stabilité et la participation sur 4 semaines. Plus fiable que le Pulse car il lisse les variations ponctuelles.',
    formula: 'Mood (50%) + Stabilité (20%) + Participation (30%)',
    bands: [
      { range: '80-100', label: 'Excellent', description: 'Équipe saine et stable', color: GREEN },
      { range: '60-79', label: 'Bon', description: 'Situation favorable', color: INDIGO },
      { range: '40-59', label: 'Modéré', description: "Points d'amélioration", color: AMBER },
      { range: '0-39', label: 'Critique', description: "Plan d'action requis", color: RED },
    ],
    tips: [
      'Le Score Santé est plus stable que le Pulse hebdomadaire',
      'Suivez son évolution mensuelle pour la stratégie RH',
      'Un score stable dans le temps est un bon signe',
    ],
  },
  gpi: {
    key: 'gpi',
    title: 'GPI',
    icon: 'target',
    color: '#8B5CF6',
    threshold: { value: 50, max: 100, unit: '/100' },
    description:
      'Global Performance Index — Indicateur de performance durable. Un GPI élevé signifie que le mood est bon ET stable ET en amélioration.',
    formula: 'Mood (50%) + Stabilité (30%) + Tendance (20%)',
    bands: [
      { range: '80-100', label: 'Excellent', description: 'Performance durable', color: GREEN },
      { range: '60-79', label: 'Bon', description: 'Bonne dynamique', color: INDIGO },
      { range: '40-59', label: 'Modéré', description: 'Marge de progression', color: AMBER },
      { range: '0-39', label: 'Critique', description: 'Vigilance requise', color: RED },
    ],
    tips: [
      "Le GPI valorise la constance et l'amélioration",
      'Un GPI élevé prédit une équipe engagée sur le long terme',
      'Comparez le GPI entre équipes pour identifier les bonnes pratiques',
    ],
  },
  engagement: {
    key: 'engagement',
    title: 'Engagement',
    icon: 'heart',
    color: '#EC4899',
    threshold: { value: 40, max: 100, unit: '/100' },
    description:
      "Mesure l'implication active dans la vie de l'entreprise : check-ins réguliers, participation aux jeux et événements.",
    formula: 'Check-ins (35%) + Jeux (25%) + Événements (25%) + Défis (15%)',
    bands: [
      { range: '80-100', label: 'Très engagé', description: 'Équipe très impliquée', color: GREEN },
      { range: '60-79', label: 'Engagé', description: 'Bonne implication', color: INDIGO },
      { range: '40-59', label: 'Modéré', description: 'Participation variable', color: AMBER },
      { range: '0-39', label: 'Faible', description: 'Faible implication', color: RED },
    ],
    tips: [
      "L'engagement se construit avec des actions régulières",
      'Valorisez les collaborateurs engagés',
      'Proposez des activités variées pour toucher tous les profils',
    ],
  },
  cohesion: {
    key: 'cohesion',
    title: 'Cohésion',
    icon: 'users',
    color: '#14B8A6',
    threshold: { value: 50, max: 100, unit: '/100' },
    description:
      'Homogénéité du mood entre les différentes équipes. Un score élevé signifie que toutes les équipes ont un mood similaire.',
    bands: [
      {
        range: '80-100',
        label: 'Homogène',
        description: 'Mood uniforme entre équipes',
        color: GREEN,
      },
      { range: '60-79', label: 'Bon', description: 'Légères disparités', color: INDIGO },
      { range: '40-59', label: 'Modéré', description: 'Disparités notables', color: AMBER },
      { range: '0-39', label: 'Hétérogène', description: 'Fortes disparités', color: RED },
    ],
    tips: [
      "Un score bas indique des disparités : certaines équipes vont bien, d'autres moins",
      'Identifiez les équipes en difficulté pour une action ciblée',
      'Un faible score de cohésion peut masquer des problèmes locaux',
    ],
  },
  trend: {
    key: 'trend',
    title: 'Tendance',
    icon: 'trending-up',
    color: '#6366F1',
    description:
      "Direction du mood sur 4 semaines, calculée par régression linéaire. Indique si la situation s'améliore ou se dégrade.",
    bands: [
      {
        range: '> +10',
        label: 'En hausse',
        description: 'Amélioration significative',
        color: GREEN,
      },
      { range: '-10 à +10', label: 'Stable', description: 'Situation constante', color: INDIGO },
      { range: '< -10', label: 'En baisse', description: 'Dégradation à surveiller', color: RED },
    ],
    tips: [
      'Une tendance négative sur plusieurs semaines nécessite une action',
      "Même avec un bon mood, une tendance négative est un signal d'alerte",
      "Célébrez les tendances positives avec l'équipe",
    ],
  },
  stability: {
    key: 'stability',
    title: 'Stabilité',
    icon: 'shield',
    color: '#8B5CF6',
    threshold: { value: 40, max: 100, unit: '/100' },
    description:
      'Constance du mood sur 4 semaines. Un score élevé indique un mood prévisible. Un score bas révèle des variations importantes (dents de scie).',
    bands: [
      {
        range: '80-100',
        label: 'Très stable',
        description: 'Mood constant et prévisible',
        color: GREEN,
      },
      { range: '60-79', label: 'Stable', description: 'Variations modérées', color: INDIGO },
      { range: '40-59', label: 'Variable', description: 'Fluctuations notables', color: AMBER },
      { range: '0-39', label: 'Instable', description: 'Variations importantes', color: RED },
    ],
    tips: [
      'Un mood instable peut indiquer un stress ou une charge variable',
      'Identifiez les facteurs de variation (deadlines, saisonnalité)',
      'Un mood stable mais bas reste préférable à un mood instable',
    ],
  },
};

export const KPI_THRESHOLDS = {
  pulse: { value: 50, max: 100, unit: '/100' },
  mood: { value: 3, max: 5, unit: '/5' },
  moodDimension: { value: 2.5, max: 5, unit: '/5' },
  participation: { value: 50, max: 100, unit: '%' },
  healthScore: { value: 50, max: 100, unit: '/100' },
  gpi: { value: 50, max: 100, unit: '/100' },
  engagement: { value: 40, max: 100, unit: '/100' },
  stability: { value: 40, max: 100, unit: '/100' },
  cohesion: { value: 50, max: 100, unit: '/100' },
} as const;

/** At or above its median threshold: no action required. */
export const isAboveThreshold = (value: number, threshold: number) => value >= threshold;

export { CATEGORY_KEYS, CATEGORY_LABELS, type CategoryKey };

export const managerCategory: Record<CategoryKey, string> = {
  charge: '#F97316',
  collaboration: '#10B981',
  management: '#8B5CF6',
  engagement: '#EC4899',
  clarteAutonomie: '#3B82F6',
};

export const colors = {
  brand: {
    primary: '#6366F1',
    primaryBg: 'rgba(99,102,241,0.1)',
    primaryBgLight: 'rgba(99,102,241,0.05)',
  },
  chart: {
    pulse: '#6366F1',
    mood: '#EF4444',
    participation: '#22C55E',
    stability: '#8B5CF6',
    cohesion: '#14B8A6',
    engagement: '#EC4899',
  },
  neutral: { gray: '#64748B', grayLight: '#94A3B8' },
  semantic: {
    success: '#22C55E',
    successLight: '#4ADE80',
    successBg: 'rgba(34,197,94,0.1)',
    successBgLight: 'rgba(34,197,94,0.05)',
    danger: '#EF4444',
    dangerLight: '#F87171',
    dangerBg: 'rgba(239,68,68,0.1)',
    dangerBgLight: 'rgba(239,68,68,0.05)',
    warning: '#F59E0B',
    warningLight: '#FBBF24',
    warningBg: 'rgba(245,158,11,0.1)',
    warningBgLight: 'rgba(245,158,11,0.05)',
    info: '#6366F1',
    infoBg: 'rgba(99,102,241,0.1)',
  },
} as const;

export const managerAccent = {
  primary: '#6366F1',
  primaryBg: 'rgba(99,102,241,0.15)',
  primaryBorder: 'rgba(99,102,241,0.2)',
} as const;

export const managerSemantic = {
  success: '#22C55E',
  successLight: '#4ADE80',
  successBg: 'rgba(34,197,94,0.15)',
  danger: '#EF4444',
  dangerLight: '#F87171',
  dangerBg: 'rgba(239,68,68,0.15)',
  warning: '#F59E0B',
  warningBg: 'rgba(245,158,11,0.15)',
} as const;

export const pulseRingColor = '#6366F1';

export interface SignInSlide {
  color: string;
  title: string;
  text: string;
}

export const SIGN_IN_SLIDES: readonly SignInSlide[] = [
  {
    color: '#635bff',
    title: 'Exprimez votre ressenti',
    text: 'Check-in hebdomadaire anonyme en 30 secondes. Votre voix compte.',
  },
  {
    color: '#10B981',
    title: 'Suivez votre bien-être',
    text: 'Visualisez vos tendances mood et votre évolution semaine après semaine.',
  },
  {
    color: '#F97316',
    title: 'Jouez avec vos collègues',
    text: 'Blind tests, quiz et défis 1v1 pour renforcer les liens entre collègues.',
  },
  {
    color: '#EC4899',
    title: 'Gagnez des Veraz',
    text: 'Chaque check-in, chaque victoire rapporte des Veraz à offrir ou convertir.',
  },
  {
    color: '#3B82F6',
    title: '100% anonyme',
    text: 'Vos réponses sont agrégées et jamais individualisées. Confidentialité garantie.',
  },
];

export const SLIDE_INTERVAL_MS = 8000;

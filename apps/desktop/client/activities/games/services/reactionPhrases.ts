// The lobby's reactions and a few of their phrases (a phrase is drawn avoiding the last ones sent).
export const REACTION_PHRASES: Record<string, string[]> = {
  '❤️': [
    'Bon jeu à tous',
    'On vient surtout pour rigoler',
    'Respect avant même le départ',
    "Que tout le monde s'amuse",
    'Fair-play activé',
    'Vive la bonne ambiance',
  ],
  '😂': [
    "J'ai rien révisé du tout",
    'Je joue les yeux fermés',
    'Objectif : ne pas finir dernier',
    'Spoiler : je vais perdre',
    "J'ai oublié les règles",
    'Plan B : faire rire',
  ],
  '🔥': [
    'On y va à fond',
    "Full focus, c'est parti",
    "On lâche rien aujourd'hui",
    'Ça va envoyer du lourd',
    "C'est le moment de briller",
    'Plein gaz maintenant',
  ],
  '👏': [
    "Bravo d'oser venir",
    'Applaudissements pour votre courage',
    'Ovation pour la deuxième place',
    'Médaille de présence pour tous',
    'Chapeau bas, vraiment',
    'Standing ovation pour la tentative',
  ],
  '🎉': [
    'Attention, ça commence',
    'Top départ imminent',
    'Silence dans le lobby',
    'Tout le monde est prêt ?',
    'La fête commence',
    "Et c'est parti",
  ],
  '😮': [
    'Attends quoi ?!',
    'Sérieux, déjà ?!',
    'Y a du niveau ici',
    'Mais qui êtes-vous tous ?',
    'Je suis sous le choc',
    "C'est une embuscade",
  ],
  '💪': [
    "Aujourd'hui, je ne tremble pas",
    'Forme olympique engagée',
    'Confiance maximale activée',
    'Tranquille, je gère',
    "Zéro doute aujourd'hui",
    'Je joue détendu',
  ],
  '🤘': [
    'Je vous laisse une petite avance',
    "Vous êtes sûrs d'être prêts ?",
    'Préparez vos excuses',
    'Essayez de suivre un peu',
    'Ça va aller très vite',
    'Vous allez comprendre',
  ],
};

export const REACTION_EMOJIS = Object.keys(REACTION_PHRASES);

/** A phrase of the emoji's list, avoiding the last 8 sent; then the last one; then any. */
export function drawPhrase(emoji: string, recent: string[], random = Math.random): string {
  const all = REACTION_PHRASES[emoji] ?? [];
  let pool = all.filter((p) => !recent.slice(-8).includes(p));
  if (pool.length === 0) pool = all.filter((p) => p !== recent[recent.length - 1]);
  if (pool.length === 0) pool = all;
  return pool[Math.floor(random() * pool.length)] ?? '';
}

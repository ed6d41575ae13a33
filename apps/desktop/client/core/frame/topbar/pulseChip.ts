/** The member's pulse for the top bar chip: score, previous score and level. */
export interface PulseChipData {
  moodScore: number;
  previousScore?: number | null;
  levelLabel: string;
  levelColor: string;
}

export interface PulseChipText {
  score: string;
  caption: string;
  captionColor?: string;
  change?: string;
}

/** "72/100" with the level and its weekly change, or "--" and "Pulse" without a snapshot. */
export function pulseChipText(pulse: PulseChipData | null): PulseChipText {
  if (!pulse) return { score: '--', caption: 'Pulse' };
  const change =
    pulse.previousScore == null ? 0 : Math.round(pulse.moodScore - pulse.previousScore);
  return {
    score: `${Math.round(pulse.moodScore)}/100`,
    caption: pulse.levelLabel,
    captionColor: pulse.levelColor,
    ...(change !== 0 ? { change: `· ${change > 0 ? '+' : ''}${change}` } : {}),
  };
}

export const badgeText = (count: number) => (count > 9 ? '9+' : String(count));

/** Width of the sidebar, the divider strip, and the least room the main column keeps. */
export const SIDEBAR_WIDTH = 72;
export const DIVIDER_WIDTH = 4;
const MAIN_COLUMN_MIN = 500;

export const WALL_WIDTH_INITIAL = 340;
export const WALL_WIDTH_MIN = 320;
export const WALL_WIDTH_MAX = 420;

/**
 * The wall panel's width while dragging the divider. The upper bound leaves the main column
 * 500 px and wins over the lower one, so a narrow window can go below 320 px.
 */
export function clampWallWidth(startWidth: number, deltaX: number, windowWidth: number): number {
  const upper = Math.min(
    WALL_WIDTH_MAX,
    windowWidth - SIDEBAR_WIDTH - DIVIDER_WIDTH - MAIN_COLUMN_MIN,
  );
  return Math.min(upper, Math.max(WALL_WIDTH_MIN, startWidth + deltaX));
}

/** Left margin of the main column for a wall panel of width `wallWidth`. */
export const mainColumnOffset = (wallWidth: number) => SIDEBAR_WIDTH + wallWidth + DIVIDER_WIDTH;

import { describe, expect, it } from 'vitest';

import { clampWallWidth } from './wallWidth';

describe('clampWallWidth', () => {
  it.each([
    ['far right in 1200 px', 340, 900, 1200, 420],
    ['far left in 1200 px', 340, -900, 1200, 320],
    ['small move in 1200 px', 340, 25, 1200, 365],
    ['exactly the maximum', 400, 20, 1200, 420],
    ['any drag in 800 px gives 224', 340, 10, 800, 224],
    ['far left in 800 px also 224', 340, -500, 800, 224],
    ['wide window, move inside bounds', 340, -10, 1920, 330],
    ['bound from the window in 980 px', 340, 200, 980, 404],
  ])('%s', (_name, start, delta, windowWidth, expected) => {
    expect(clampWallWidth(start, delta, windowWidth)).toBe(expected);
  });
});

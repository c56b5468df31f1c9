import { describe, expect, it } from 'vitest';
import { menuMaxHeight } from './menuFit';

describe('menuMaxHeight', () => {
  it.each([
    // top, viewport, height: a menu low in a default 220 px window keeps to the room below it
    [160, 220, 56],
    [110, 220, 106],
    // near the top the 85 % limit holds
    [0, 220, 187],
    [10, 640, 544],
    // no room at all gives nothing negative
    [220, 220, 0],
    [300, 220, 0],
  ])('top %d in %d px: at most %d px', (top, viewport, height) => {
    expect(menuMaxHeight(top, viewport)).toBeCloseTo(height);
  });
});

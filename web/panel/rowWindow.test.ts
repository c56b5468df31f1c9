import { describe, expect, it } from 'vitest';
import { OVERSCAN, WINDOWED_FROM, visibleRows } from './rowWindow';

describe('visibleRows', () => {
  it('renders a short list whole', () => {
    expect(visibleRows(5000, 500, 0, 70, WINDOWED_FROM - 1)).toEqual({ start: 0, end: WINDOWED_FROM - 1 });
  });

  it.each([
    ['at the top', 0, { start: 0, end: Math.ceil(500 / 70) + OVERSCAN }],
    ['scrolled into the middle', 70 * 400, { start: 400 - OVERSCAN, end: 400 + Math.ceil(500 / 70) + OVERSCAN }],
    ['at the bottom', 70 * 1000, { start: 1000 - OVERSCAN, end: 1000 }],
    ['past the end after the list shrank', 70 * 5000, { start: 1000, end: 1000 }],
  ])('%s', (_what, scrollTop, expected) => {
    expect(visibleRows(scrollTop, 500, 0, 70, 1000)).toEqual(expected);
  });

  it('counts from where the rows begin below the bar above them', () => {
    expect(visibleRows(100 + 70 * 50, 350, 100, 70, 1000, 0)).toEqual({ start: 50, end: 55 });
  });
});

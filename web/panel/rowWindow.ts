// Which rows of a long list are near the visible part of its scroll box.

/** Lists shorter than this are rendered whole. */
export const WINDOWED_FROM = 50;
/** Rows rendered beyond each edge of the view, so quick scrolling finds them drawn. */
export const OVERSCAN = 12;

export interface RowRange {
  start: number;
  end: number;
}

/**
 * The rows from `start` (included) to `end` (excluded) that meet the view, with
 * the overscan around them. `listTop` is where the first row starts inside the
 * scrolled content; `pitch` the distance from one row's top to the next one's.
 */
export function visibleRows(scrollTop: number, viewHeight: number, listTop: number, pitch: number, count: number, overscan = OVERSCAN): RowRange {
  if (count < WINDOWED_FROM || pitch <= 0) return { start: 0, end: count };
  const first = Math.floor((scrollTop - listTop) / pitch) - overscan;
  const last = Math.ceil((scrollTop - listTop + viewHeight) / pitch) + overscan;
  const start = Math.min(Math.max(0, first), count);
  return { start, end: Math.max(start, Math.min(count, last)) };
}

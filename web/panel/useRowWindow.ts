// Renders only the rows of a long list that are near the view of the tab's
// scroll box; the rows above and below are stood in for by empty space.
import type { RefObject } from 'preact';
import { useLayoutEffect, useState } from 'preact/hooks';
import { WINDOWED_FROM, visibleRows, type RowRange } from './rowWindow';

// A row's height, its 3 px bottom margin and the container's 6 px gap, until measured.
const PITCH_GUESS = 72;
const GAP = 6;

export interface RowWindow extends RowRange {
  /** Space for the rows above `start` and below `end`. */
  before: number;
  after: number;
}

export function useRowWindow(count: number, containerRef: RefObject<HTMLElement>): RowWindow {
  const [view, setView] = useState({ scrollTop: 0, height: 2000, listTop: 0 });
  const [pitch, setPitch] = useState(PITCH_GUESS);
  const windowed = count >= WINDOWED_FROM;

  useLayoutEffect(() => {
    const container = containerRef.current;
    if (!windowed || !container) return undefined;
    const scroller = (container.closest('.tab-content') as HTMLElement | null) ?? document.documentElement;
    const update = () => {
      const listTop = container.getBoundingClientRect().top - scroller.getBoundingClientRect().top + scroller.scrollTop;
      setView((old) =>
        old.scrollTop === scroller.scrollTop && old.height === scroller.clientHeight && old.listTop === listTop
          ? old
          : { scrollTop: scroller.scrollTop, height: scroller.clientHeight, listTop });
    };
    update();
    scroller.addEventListener('scroll', update, { passive: true });
    window.addEventListener('resize', update);
    return () => {
      scroller.removeEventListener('scroll', update);
      window.removeEventListener('resize', update);
    };
  }, [windowed, containerRef]);

  // Measure the real pitch from two neighbouring rows once they are drawn.
  useLayoutEffect(() => {
    const rows = containerRef.current?.querySelectorAll<HTMLElement>('.note-item');
    if (!windowed || !rows || rows.length < 2) return;
    const measured = rows[1].offsetTop - rows[0].offsetTop;
    if (measured > 0 && measured !== pitch) setPitch(measured);
  });

  const { start, end } = visibleRows(view.scrollTop, view.height, view.listTop, pitch, count);
  if (!windowed) return { start, end, before: 0, after: 0 };
  return {
    start,
    end,
    before: start > 0 ? start * pitch - GAP : 0,
    after: end < count ? (count - end) * pitch - GAP : 0,
  };
}

// Moves an open menu or picker back inside the window once its real size is
// known: the position it was opened at only guesses its size, and a menu
// opened low in the window would otherwise run past the bottom edge, out of
// reach. Only a menu taller than the window scrolls.
import type { RefObject } from 'preact';
import { useLayoutEffect } from 'preact/hooks';
import { fitMenuStart } from './menuPosition';
import { styleText } from './styleAttribute';

export function useFitInWindow(ref: RefObject<HTMLElement>, x: number, y: number): void {
  // After every render: the entries (and with them the size) may have changed.
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    const { innerWidth, innerHeight } = window;
    const maxHeight = `${innerHeight}px`;
    // Measured at the asked-for place, capped to the window, then moved.
    element.setAttribute('style', styleText({ left: `${x}px`, top: `${y}px`, maxHeight }));
    const left = `${fitMenuStart(x, element.offsetWidth, innerWidth)}px`;
    const top = `${fitMenuStart(y, element.offsetHeight, innerHeight)}px`;
    element.setAttribute('style', styleText({ left, top, maxHeight }));
  });
}

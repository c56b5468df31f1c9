// A note window is small, and a menu opened low in it would run past its
// bottom edge, out of reach. Each menu and picker is held to the room below
// its top edge (and to 85 % of the window, as everywhere), scrolling beyond.

const MENU_SHARE = 0.85;
const BOTTOM_GAP = 4;

/** The tallest a menu whose top edge is at `top` may be in a window `viewportHeight` tall. */
export function menuMaxHeight(top: number, viewportHeight: number): number {
  return Math.max(0, Math.min(viewportHeight * MENU_SHARE, viewportHeight - top - BOTTOM_GAP));
}

/** Applies menuMaxHeight to every open menu and picker of the page. */
export function fitMenusInWindow(doc: Document, viewportHeight: number): void {
  for (const element of doc.querySelectorAll<HTMLElement>('.context-menu-base')) {
    const top = Number.parseFloat(element.style.top) || 0;
    element.style.maxHeight = `${menuMaxHeight(top, viewportHeight)}px`;
  }
}

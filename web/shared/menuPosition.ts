// Keeps a menu opened at the pointer inside the page's viewport.

/** The height a menu is assumed to need below its top edge, whatever it really holds. */
const MENU_ROOM_BELOW = 60;

export interface MenuPosition {
  x: number;
  y: number;
}

/**
 * Moves a menu's top-left corner so that `width` pixels fit to its right and
 * 60 pixels below it; never above or left of the viewport's origin.
 */
export function clampMenuPosition(x: number, y: number, width = 180): MenuPosition {
  const maxX = window.innerWidth - width;
  const maxY = window.innerHeight - MENU_ROOM_BELOW;
  return {
    x: Math.max(0, Math.min(x, maxX)),
    y: Math.max(0, Math.min(y, maxY)),
  };
}

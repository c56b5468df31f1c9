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

/**
 * Where a menu `size` pixels long, wanted at `start`, goes along one axis of
 * a viewport `room` pixels long: where it was wanted while it fits there,
 * else moved back until its far edge meets the viewport's, never before 0.
 * A menu longer than the viewport starts at 0 (and scrolls).
 */
export function fitMenuStart(start: number, size: number, room: number): number {
  if (start + size <= room) return Math.max(0, start);
  return Math.max(0, room - size);
}

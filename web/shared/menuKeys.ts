// Which entry of an open menu or picker a key moves the focus to. Entries
// are walked in order and the walk wraps at both ends, as in the desktop's
// own menus; Tab walks them too, so the focus stays inside the menu until it
// is closed.

/** What a key does in an open menu. */
export type MenuKeyAction =
  | { kind: 'move'; to: number }
  | { kind: 'run' }
  | { kind: 'close' }
  | { kind: 'none' };

export interface MenuKey {
  key: string;
  shiftKey?: boolean;
}

const FORWARD = new Set(['ArrowDown', 'ArrowRight']);
const BACKWARD = new Set(['ArrowUp', 'ArrowLeft']);

/**
 * The action for `key` with the focus on entry `current` of `count` entries
 * (`current` -1: on none of them, as when the menu itself holds the focus).
 */
export function menuKeyAction(event: MenuKey, current: number, count: number): MenuKeyAction {
  const { key } = event;
  if (key === 'Escape') return { kind: 'close' };
  if (key === 'Enter' || key === ' ') return current >= 0 ? { kind: 'run' } : { kind: 'none' };
  if (count === 0) return { kind: 'none' };
  const forward = FORWARD.has(key) || (key === 'Tab' && !event.shiftKey);
  const backward = BACKWARD.has(key) || (key === 'Tab' && event.shiftKey === true);
  if (forward) return { kind: 'move', to: current < 0 ? 0 : (current + 1) % count };
  if (backward) return { kind: 'move', to: current < 0 ? count - 1 : (current - 1 + count) % count };
  if (key === 'Home') return { kind: 'move', to: 0 };
  if (key === 'End') return { kind: 'move', to: count - 1 };
  return { kind: 'none' };
}

/**
 * The entry that takes the focus when a menu opens: the checked one where
 * a picker marks the current value, else the first.
 */
export function firstFocus(checked: readonly boolean[]): number {
  if (checked.length === 0) return -1;
  const at = checked.indexOf(true);
  return at >= 0 ? at : 0;
}

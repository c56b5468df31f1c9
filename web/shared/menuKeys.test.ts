import { describe, expect, it } from 'vitest';
import { firstFocus, menuKeyAction, type MenuKey } from './menuKeys';

describe('menuKeyAction', () => {
  it.each([
    // key, focused entry, entries, action
    ['ArrowDown moves on', { key: 'ArrowDown' }, 0, 3, { kind: 'move', to: 1 }],
    ['ArrowDown wraps from the last to the first', { key: 'ArrowDown' }, 2, 3, { kind: 'move', to: 0 }],
    ['ArrowUp wraps from the first to the last', { key: 'ArrowUp' }, 0, 3, { kind: 'move', to: 2 }],
    ['ArrowRight walks a row of dots', { key: 'ArrowRight' }, 6, 8, { kind: 'move', to: 7 }],
    ['ArrowLeft walks back', { key: 'ArrowLeft' }, 1, 8, { kind: 'move', to: 0 }],
    ['Tab walks on and stays inside', { key: 'Tab' }, 2, 3, { kind: 'move', to: 0 }],
    ['Shift+Tab walks back', { key: 'Tab', shiftKey: true }, 0, 3, { kind: 'move', to: 2 }],
    ['with the focus on none, down starts at the first', { key: 'ArrowDown' }, -1, 3, { kind: 'move', to: 0 }],
    ['with the focus on none, up starts at the last', { key: 'ArrowUp' }, -1, 3, { kind: 'move', to: 2 }],
    ['Home and End', { key: 'End' }, 0, 4, { kind: 'move', to: 3 }],
    ['Home', { key: 'Home' }, 3, 4, { kind: 'move', to: 0 }],
    ['one entry stays where it is', { key: 'ArrowDown' }, 0, 1, { kind: 'move', to: 0 }],
    ['no entries: nothing to move to', { key: 'ArrowDown' }, -1, 0, { kind: 'none' }],
    ['Enter runs the focused entry', { key: 'Enter' }, 1, 3, { kind: 'run' }],
    ['Space runs it too', { key: ' ' }, 0, 3, { kind: 'run' }],
    ['Enter with no entry focused runs nothing', { key: 'Enter' }, -1, 3, { kind: 'none' }],
    ['Escape closes', { key: 'Escape' }, 1, 3, { kind: 'close' }],
    ['a letter does nothing', { key: 'a' }, 1, 3, { kind: 'none' }],
  ] as [string, MenuKey, number, number, unknown][])('%s', (_name, key, current, count, action) => {
    expect(menuKeyAction(key, current, count)).toEqual(action);
  });
});

describe('firstFocus', () => {
  it.each([
    ['a picker starts on its current value', [false, false, true, false], 2],
    ['nothing checked: the first entry', [false, false], 0],
    ['an empty menu: none', [], -1],
  ])('%s', (_name, checked, expected) => {
    expect(firstFocus(checked)).toBe(expected);
  });
});

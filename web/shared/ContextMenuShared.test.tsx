// @vitest-environment happy-dom
import { cleanup, fireEvent, render } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  ColorPickerPanel,
  ContextMenu,
  FontColorPanel,
  FontFamilyPanel,
  FontSizePanel,
  MenuDivider,
  MenuEntry,
  clampMenuPosition,
  hexToRgba,
} from './ContextMenuShared';
import { fitMenuStart } from './menuPosition';
import { COLUMN_DEFAULT_FONT_FAMILY, FONT_FAMILIES } from './constants';

function viewport(width: number, height: number): void {
  Object.defineProperty(window, 'innerWidth', { value: width, configurable: true });
  Object.defineProperty(window, 'innerHeight', { value: height, configurable: true });
}

afterEach(() => cleanup());

describe('clampMenuPosition', () => {
  it.each([
    // viewport, pointer, width, expected
    ['bottom-right corner of a note', [260, 220], [250, 200], undefined, { x: 80, y: 160 }],
    ['inside, nothing moves', [800, 600], [100, 120], undefined, { x: 100, y: 120 }],
    ['near the left and top edge', [800, 600], [0, 0], undefined, { x: 0, y: 0 }],
    ['negative pointer stays at 0', [800, 600], [-5, -9], undefined, { x: 0, y: 0 }],
    ['panel width 160', [500, 640], [480, 630], 160, { x: 340, y: 580 }],
    ['viewport narrower than the menu and lower than 60', [120, 40], [50, 30], undefined, { x: 0, y: 0 }],
  ] as const)('%s', (_name, [w, h], [x, y], width, expected) => {
    viewport(w, h);
    expect(clampMenuPosition(x, y, width)).toEqual(expected);
  });
});

describe('fitMenuStart', () => {
  it.each([
    // start, size, room, expected
    ['fits where it was opened', 100, 120, 640, 100],
    ['ends exactly at the edge', 520, 120, 640, 520],
    ['a panel menu opened low moves up until it fits', 580, 140, 640, 500],
    ['a note menu taller than its window starts at 0 and scrolls', 160, 480, 220, 0],
    ['a picker as tall as the window', 50, 220, 220, 0],
    ['never before 0', -5, 50, 640, 0],
  ])('%s', (_name, start, size, room, expected) => {
    expect(fitMenuStart(start, size, room)).toBe(expected);
  });
});

describe('menus and pickers fit inside the window once drawn', () => {
  // happy-dom lays nothing out: every menu is given a size of 170 by 140 px.
  function sized(width: number, height: number) {
    vi.spyOn(HTMLElement.prototype, 'offsetWidth', 'get').mockReturnValue(width);
    vi.spyOn(HTMLElement.prototype, 'offsetHeight', 'get').mockReturnValue(height);
  }
  afterEach(() => vi.restoreAllMocks());

  it.each([
    ['menu', (x: number, y: number) => <ContextMenu x={x} y={y}><div class="context-menu-item">a</div></ContextMenu>],
    ['colour picker', (x: number, y: number) => <ColorPickerPanel x={x} y={y} currentColor="" onSelect={() => undefined} />],
    ['size picker', (x: number, y: number) => <FontSizePanel x={x} y={y} currentSize={14} onSelect={() => undefined} />],
    ['font colour picker', (x: number, y: number) => <FontColorPanel x={x} y={y} currentColor="" onSelect={() => undefined} />],
    ['family picker', (x: number, y: number) => <FontFamilyPanel x={x} y={y} currentFamily="" onSelect={() => undefined} />],
  ])('%s: moved up and left into a 490 by 640 window, no higher than the window', (_name, draw) => {
    viewport(490, 640);
    sized(170, 140);
    const { container, rerender } = render(draw(330, 580));
    const element = container.querySelector('.context-menu-base') as HTMLElement;
    expect([element.style.left, element.style.top, element.style.maxHeight]).toEqual(['320px', '500px', '640px']);
    rerender(draw(20, 30));
    expect([element.style.left, element.style.top]).toEqual(['20px', '30px']);
  });
});

describe('hexToRgba', () => {
  it.each([
    ['#fef08a', 0.9, 'rgba(254,240,138,0.9)'],
    ['#fef08a', 1, 'rgba(254,240,138,1)'],
    ['#fef08a', 0.3, 'rgba(254,240,138,0.3)'],
    ['#FEF08A', 0.35, 'rgba(254,240,138,0.35)'],
    // the first character is skipped unread; characters after the seventh are ignored
    ['xfef08a99', 1, 'rgba(254,240,138,1)'],
    // a pair read as far as it holds hex digits
    ['#fgf08a', 1, 'rgba(15,240,138,1)'],
    // no number: no valid colour, which the renderer ignores
    ['#gg0000', 1, 'rgba(NaN,0,0,1)'],
    ['#fff', 1, 'rgba(255,15,NaN,1)'],
    ['white', 1, 'rgba(NaN,NaN,NaN,1)'],
    ['', 0.5, 'rgba(NaN,NaN,NaN,0.5)'],
  ])('%s with %s', (hex, alpha, expected) => {
    expect(hexToRgba(hex, alpha)).toBe(expected);
  });
});

function activeTexts(container: Element): string[] {
  return [...container.querySelectorAll('.active')].map((el) => el.getAttribute('title') ?? el.textContent ?? '');
}

describe('pickers', () => {
  it('ColorPickerPanel lists the eight note colours in order and marks the exact text', () => {
    const onSelect = vi.fn();
    const { container } = render(<ColorPickerPanel x={5} y={6} currentColor="#86efac" onSelect={onSelect} className="extra" />);
    const panel = container.firstElementChild as HTMLElement;
    expect(panel.className).toBe('context-menu-base color-picker-panel extra');
    expect(panel.style.left).toBe('5px');
    expect(panel.style.top).toBe('6px');
    const dots = [...panel.querySelectorAll('.color-dot')];
    expect(dots.map((d) => d.getAttribute('title'))).toEqual(['经典黄', '粉红', '浅绿', '天蓝', '橙色', '浅紫', '白色', '灰色']);
    expect(activeTexts(container)).toEqual(['浅绿']);
    fireEvent.click(dots[3]);
    expect(onSelect).toHaveBeenCalledWith('#93c5fd');
  });

  it('an upper-case colour marks no dot', () => {
    const { container } = render(<ColorPickerPanel x={0} y={0} currentColor="#FEF08A" onSelect={() => undefined} />);
    expect(activeTexts(container)).toEqual([]);
  });

  it('FontSizePanel marks the number, not its text', () => {
    const onSelect = vi.fn();
    const { container, rerender } = render(<FontSizePanel x={0} y={0} currentSize={14} onSelect={onSelect} />);
    const items = [...container.querySelectorAll('.font-size-item')];
    expect(items.map((i) => i.textContent)).toEqual(['12px', '13px', '14px', '16px', '18px', '20px', '24px']);
    expect(activeTexts(container)).toEqual(['14px']);
    fireEvent.click(items[6]);
    expect(onSelect).toHaveBeenCalledWith(24);
    rerender(<FontSizePanel x={0} y={0} currentSize={'14' as unknown as number} onSelect={onSelect} />);
    expect(activeTexts(container)).toEqual([]);
  });

  it('FontColorPanel lists six colours with their names', () => {
    const onSelect = vi.fn();
    const { container } = render(<FontColorPanel x={0} y={0} currentColor="#dc2626" onSelect={onSelect} />);
    const dots = [...container.querySelectorAll('.font-color-dot')];
    expect(dots).toHaveLength(6);
    expect(activeTexts(container)).toEqual(['红色']);
    fireEvent.click(dots[0]);
    expect(onSelect).toHaveBeenCalledWith('#333333');
  });

  it('FontFamilyPanel draws each entry in its own family and marks only the exact list', () => {
    const onSelect = vi.fn();
    const { container, rerender } = render(
      <FontFamilyPanel x={0} y={0} currentFamily={FONT_FAMILIES[3].family} onSelect={onSelect} />,
    );
    const items = [...container.querySelectorAll<HTMLElement>('.font-family-item')];
    expect(items.map((i) => i.textContent)).toEqual(['系统默认', '宋体', '黑体', '楷体', '仿宋', '等宽']);
    expect(items[5].style.fontFamily).toContain('Consolas');
    expect(activeTexts(container)).toEqual(['楷体']);
    fireEvent.click(items[1]);
    expect(onSelect).toHaveBeenCalledWith("'SimSun', '宋体', serif");
    // the column default is shorter than the system entry's list
    rerender(<FontFamilyPanel x={0} y={0} currentFamily={COLUMN_DEFAULT_FONT_FAMILY} onSelect={onSelect} />);
    expect(activeTexts(container)).toEqual([]);
  });
});

describe('clicks inside a menu', () => {
  it('run the entry handler and never reach the window listener; clicks elsewhere do', () => {
    const outside = vi.fn();
    window.addEventListener('click', outside);
    const entry = vi.fn();
    const onSelect = vi.fn();
    const { getByText, container } = render(
      <div>
        <p>elsewhere</p>
        <ContextMenu x={10} y={20} className="context-menu" onClose={() => { throw new Error('never called'); }}>
          <div class="context-menu-item" onClick={entry}>entry</div>
          <div class="context-menu-divider" />
        </ContextMenu>
        <FontSizePanel x={0} y={0} currentSize={12} onSelect={onSelect} />
      </div>,
    );
    const menu = container.querySelector('.context-menu-base') as HTMLElement;
    expect(menu.className).toBe('context-menu-base context-menu');
    fireEvent.click(getByText('entry'));
    fireEvent.click(menu);
    fireEvent.click(getByText('16px'));
    expect(entry).toHaveBeenCalledTimes(1);
    expect(onSelect).toHaveBeenCalledWith(16);
    expect(outside).not.toHaveBeenCalled();
    fireEvent.click(getByText('elsewhere'));
    expect(outside).toHaveBeenCalledTimes(1);
    window.removeEventListener('click', outside);
  });
});

describe('menus and pickers from the keyboard', () => {
  const key = (key: string, init: KeyboardEventInit = {}) => fireEvent.keyDown(document.activeElement!, { key, ...init });

  it('a menu takes the focus on its first entry, walks with the arrows, runs with Enter, and gives the focus back on Escape', () => {
    const ran = vi.fn();
    const onClose = vi.fn();
    const opener = document.createElement('button');
    document.body.append(opener);
    opener.focus();
    const { rerender, container } = render(
      <ContextMenu x={0} y={0} onClose={onClose}>
        <MenuEntry onClick={() => ran('pin')}>pin</MenuEntry>
        <MenuDivider />
        <MenuEntry onClick={() => ran('colour')}>colour</MenuEntry>
      </ContextMenu>,
    );
    const entries = [...container.querySelectorAll('[role="menuitem"]')];
    expect(container.querySelector('[role="menu"]')).not.toBeNull();
    expect(document.activeElement).toBe(entries[0]);
    key('ArrowDown');
    expect(document.activeElement).toBe(entries[1]);
    key('ArrowDown');
    expect(document.activeElement).toBe(entries[0]);
    key('Tab', { shiftKey: true });
    expect(document.activeElement).toBe(entries[1]);
    key('Enter');
    expect(ran).toHaveBeenCalledWith('colour');
    key('Escape');
    expect(onClose).toHaveBeenCalledTimes(1);
    // The caller removes the menu: the focus goes back to where it was.
    rerender(<div />);
    expect(document.activeElement).toBe(opener);
    opener.remove();
  });

  it('without an onClose Escape is left to the page, and a menu closed by a click elsewhere keeps that focus', () => {
    const pageKeys = vi.fn();
    window.addEventListener('keydown', pageKeys);
    const opener = document.createElement('textarea');
    const elsewhere = document.createElement('input');
    document.body.append(opener, elsewhere);
    opener.focus();
    const { rerender } = render(<ContextMenu x={0} y={0}><MenuEntry onClick={() => undefined}>a</MenuEntry></ContextMenu>);
    key('Escape');
    expect(pageKeys).toHaveBeenCalledTimes(1);
    elsewhere.focus();
    rerender(<div />);
    expect(document.activeElement).toBe(elsewhere);
    window.removeEventListener('keydown', pageKeys);
    opener.remove();
    elsewhere.remove();
  });

  it('a picker is a named group of named choices that starts on the current one; Space picks', () => {
    const onSelect = vi.fn();
    const { container } = render(<ColorPickerPanel x={0} y={0} currentColor="#86efac" onSelect={onSelect} label="换颜色" />);
    const group = container.querySelector('[role="radiogroup"]')!;
    expect(group.getAttribute('aria-label')).toBe('换颜色');
    const dots = [...group.querySelectorAll('[role="radio"]')];
    expect(dots.map((d) => d.getAttribute('aria-label'))).toEqual(['经典黄', '粉红', '浅绿', '天蓝', '橙色', '浅紫', '白色', '灰色']);
    expect(dots.map((d) => d.getAttribute('aria-checked'))).toEqual(['false', 'false', 'true', 'false', 'false', 'false', 'false', 'false']);
    expect(document.activeElement).toBe(dots[2]);
    key('ArrowRight');
    key(' ');
    expect(onSelect).toHaveBeenCalledWith('#93c5fd');
  });

  it('the ring shows only once a key is pressed in a menu the pointer opened', () => {
    fireEvent.mouseDown(document.body);
    const { container } = render(<FontSizePanel x={0} y={0} currentSize={14} onSelect={() => undefined} />);
    const panel = container.querySelector('.font-size-panel')!;
    expect(panel.hasAttribute('data-keys')).toBe(false);
    key('ArrowDown');
    expect(panel.hasAttribute('data-keys')).toBe(true);
    expect(document.activeElement?.textContent).toBe('16px');
  });
});

import type { ComponentChildren } from 'preact';
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { lastInputWasKey } from './inputModality';
import { firstFocus, menuKeyAction } from './menuKeys';
import { useFitInWindow } from './useFitInWindow';

export interface ContextMenuProps {
  x: number;
  y: number;
  className?: string;
  children?: ComponentChildren;
  /**
   * Escape calls it; without it Escape is left to the page (the note window
   * hides itself on Escape, menu or not). Clicks never call it: the caller
   * removes the menu itself.
   */
  onClose?: () => void;
  /** A menu of commands, or a picker whose entries are the choices of one value. */
  role?: 'menu' | 'radiogroup';
  /** The name a screen reader gives the menu or picker. */
  label?: string;
}

/**
 * Marks a menu or picker as drawn opaque over the card: below full note
 * opacity the window lets the desktop show through the card's ground, never
 * through these boxes. The value is their corner radius (--r-sm) in CSS pixels.
 */
export const OPAQUE_OVER_CARD = { 'data-opaque': '8' } as const;

const ENTRIES = '[role="menuitem"], [role="radio"]';

function entriesOf(menu: HTMLElement | null): HTMLElement[] {
  return menu ? [...menu.querySelectorAll<HTMLElement>(ENTRIES)] : [];
}

/**
 * A menu container fixed at the given viewport position, moved back inside
 * the window when it would not fit there. It takes the focus while open (on
 * the checked entry of a picker, else the first), walks its entries with the
 * arrow keys and Tab, runs one with Enter or Space, and gives the focus back
 * to where it was when it closes with the focus inside it.
 */
export function ContextMenu({ x, y, className = '', children, onClose, role = 'menu', label }: ContextMenuProps) {
  const ref = useRef<HTMLDivElement>(null);
  useFitInWindow(ref, x, y);
  // Opened by a right-click, the focused entry draws no ring until a key is pressed.
  const [keyed, setKeyed] = useState(lastInputWasKey);

  useLayoutEffect(() => {
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const entries = entriesOf(ref.current);
    entries[firstFocus(entries.map((entry) => entry.getAttribute('aria-checked') === 'true'))]?.focus({ preventScroll: true });
    const menu = ref.current;
    return () => {
      const focus = document.activeElement;
      const focusWasInside = !focus || focus === document.body || (menu?.contains(focus) ?? false);
      if (focusWasInside && opener && opener !== document.body && opener.isConnected) opener.focus({ preventScroll: true });
    };
  }, []);

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.isComposing) return;
    setKeyed(true);
    const entries = entriesOf(ref.current);
    const current = entries.indexOf(document.activeElement as HTMLElement);
    const action = menuKeyAction(event, current, entries.length);
    if (action.kind === 'move') {
      event.preventDefault();
      entries[action.to].focus({ preventScroll: false });
    } else if (action.kind === 'run') {
      event.preventDefault();
      entries[current].click();
    } else if (action.kind === 'close' && onClose) {
      event.preventDefault();
      event.stopPropagation();
      onClose();
    }
  };

  return (
    <div
      ref={ref}
      {...OPAQUE_OVER_CARD}
      role={role}
      aria-label={label}
      data-keys={keyed ? '' : undefined}
      class={`context-menu-base ${className}`.trim()}
      style={{ left: `${x}px`, top: `${y}px` }} onClick={stopPropagation} onKeyDown={onKeyDown}
    >
      {children}
    </div>
  );
}

export interface MenuEntryProps {
  onClick: (event: MouseEvent) => void;
  class?: string;
  style?: Record<string, string>;
  children?: ComponentChildren;
}

/** One command of a menu: reached by the menu's keys, never by the page's Tab order. */
export function MenuEntry({ onClick, class: extra, style, children }: MenuEntryProps) {
  return (
    <div role="menuitem" tabIndex={-1} class={extra ? `context-menu-item ${extra}` : 'context-menu-item'} style={style} onClick={onClick}>
      {children}
    </div>
  );
}

/** A line between groups of entries. */
export function MenuDivider() {
  return <div role="separator" class="context-menu-divider" />;
}

export interface PickerChoiceProps {
  class: string;
  checked: boolean;
  /** The choice's name where its face shows no text (a colour dot). */
  label?: string;
  title?: string;
  style?: Record<string, string>;
  onPick: () => void;
  children?: ComponentChildren;
}

/** One choice of a picker, checked when it is the current value. */
export function PickerChoice({ class: base, checked, label, title, style, onPick, children }: PickerChoiceProps) {
  return (
    <div role="radio" tabIndex={-1} aria-checked={checked ? 'true' : 'false'} aria-label={label} title={title}
      class={checked ? `${base} active` : base} style={style} onClick={onPick}>
      {children}
    </div>
  );
}

// Clicks inside stay inside: the page closes menus from a window-wide click
// listener, which must only see clicks elsewhere.
export function stopPropagation(event: Event): void {
  event.stopPropagation();
}

import type { ComponentChildren } from 'preact';
import { useRef } from 'preact/hooks';
import { useFitInWindow } from './useFitInWindow';

export interface ContextMenuProps {
  x: number;
  y: number;
  className?: string;
  children?: ComponentChildren;
  /** Accepted for the callers' sake; the caller removes the menu itself. */
  onClose?: () => void;
}

/**
 * Marks a menu or picker as drawn opaque over the card: below full note
 * opacity the window lets the desktop show through the card's ground, never
 * through these boxes. The value is their corner radius (--r-sm) in CSS pixels.
 */
export const OPAQUE_OVER_CARD = { 'data-opaque': '8' } as const;

/** A menu container fixed at the given viewport position, moved back inside the window when it would not fit there. */
export function ContextMenu({ x, y, className = '', children }: ContextMenuProps) {
  const ref = useRef<HTMLDivElement>(null);
  useFitInWindow(ref, x, y);
  return (
    <div
      ref={ref}
      {...OPAQUE_OVER_CARD}
      class={`context-menu-base ${className}`.trim()}
      style={{ left: `${x}px`, top: `${y}px` }} onClick={stopPropagation}
    >
      {children}
    </div>
  );
}

// Clicks inside stay inside: the page closes menus from a window-wide click
// listener, which must only see clicks elsewhere.
export function stopPropagation(event: Event): void {
  event.stopPropagation();
}

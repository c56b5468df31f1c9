import { FONT_SIZES } from './constants';
import { useRef } from 'preact/hooks';
import { OPAQUE_OVER_CARD, stopPropagation } from './ContextMenu';
import { useFitInWindow } from './useFitInWindow';

export interface FontSizePanelProps {
  x: number;
  y: number;
  currentSize: number;
  onSelect: (size: number) => void;
}

/** One entry per font size; only the same number is active, never its text. */
export function FontSizePanel({ x, y, currentSize, onSelect }: FontSizePanelProps) {
  const ref = useRef<HTMLDivElement>(null);
  useFitInWindow(ref, x, y);
  return (
    <div ref={ref} {...OPAQUE_OVER_CARD} class="context-menu-base font-size-panel" style={{ left: `${x}px`, top: `${y}px` }} onClick={stopPropagation}>
      {FONT_SIZES.map((size) => (
        <div key={size} class={size === currentSize ? 'font-size-item active' : 'font-size-item'} onClick={() => onSelect(size)}>
          {`${size}px`}
        </div>
      ))}
    </div>
  );
}

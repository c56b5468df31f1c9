import { NOTE_COLORS } from './constants';
import { useTranslation } from './i18n';
import { useRef } from 'preact/hooks';
import { OPAQUE_OVER_CARD, stopPropagation } from './ContextMenu';
import { useFitInWindow } from './useFitInWindow';

export interface ColorPickerPanelProps {
  x: number;
  y: number;
  currentColor: string;
  onSelect: (color: string) => void;
  className?: string;
}

/** One dot per note colour; the dot whose text equals the current colour is active. */
export function ColorPickerPanel({ x, y, currentColor, onSelect, className = '' }: ColorPickerPanelProps) {
  const ref = useRef<HTMLDivElement>(null);
  useFitInWindow(ref, x, y);
  const { t } = useTranslation();
  return (
    <div
      ref={ref}
      {...OPAQUE_OVER_CARD}
      class={`context-menu-base color-picker-panel ${className}`.trim()}
      style={{ left: `${x}px`, top: `${y}px` }}
      onClick={stopPropagation}
    >
      {NOTE_COLORS.map((entry) => (
        <div
          key={entry.id}
          class={entry.color === currentColor ? 'color-dot active' : 'color-dot'}
          style={{ background: entry.color }}
          title={t(`color.${entry.id}`)}
          onClick={() => onSelect(entry.color)}
        />
      ))}
    </div>
  );
}

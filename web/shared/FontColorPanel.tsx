import { FONT_COLORS } from './constants';
import { useTranslation } from './i18n';
import { useRef } from 'preact/hooks';
import { OPAQUE_OVER_CARD, stopPropagation } from './ContextMenu';
import { useFitInWindow } from './useFitInWindow';

export interface FontColorPanelProps {
  x: number;
  y: number;
  currentColor: string;
  onSelect: (color: string) => void;
}

/** One dot per font colour; the dot whose text equals the current colour is active. */
export function FontColorPanel({ x, y, currentColor, onSelect }: FontColorPanelProps) {
  const ref = useRef<HTMLDivElement>(null);
  useFitInWindow(ref, x, y);
  const { t } = useTranslation();
  return (
    <div ref={ref} {...OPAQUE_OVER_CARD} class="context-menu-base font-color-panel" style={{ left: `${x}px`, top: `${y}px` }} onClick={stopPropagation}>
      {FONT_COLORS.map((entry) => (
        <div
          key={entry.id}
          class={entry.color === currentColor ? 'font-color-dot active' : 'font-color-dot'}
          style={{ background: entry.color }}
          title={t(`fontColor.${entry.id}`)}
          onClick={() => onSelect(entry.color)}
        />
      ))}
    </div>
  );
}

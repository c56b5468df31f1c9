import { FONT_FAMILIES } from './constants';
import { useTranslation } from './i18n';
import { useRef } from 'preact/hooks';
import { OPAQUE_OVER_CARD, stopPropagation } from './ContextMenu';
import { useFitInWindow } from './useFitInWindow';

export interface FontFamilyPanelProps {
  x: number;
  y: number;
  currentFamily: string;
  onSelect: (family: string) => void;
}

/** One entry per family list, each drawn in its own face; the same list text is active. */
export function FontFamilyPanel({ x, y, currentFamily, onSelect }: FontFamilyPanelProps) {
  const ref = useRef<HTMLDivElement>(null);
  useFitInWindow(ref, x, y);
  const { t } = useTranslation();
  return (
    <div ref={ref} {...OPAQUE_OVER_CARD} class="context-menu-base font-family-panel" style={{ left: `${x}px`, top: `${y}px` }} onClick={stopPropagation}>
      {FONT_FAMILIES.map((entry) => (
        <div
          key={entry.id}
          class={entry.family === currentFamily ? 'font-family-item active' : 'font-family-item'}
          style={{ fontFamily: entry.family }}
          onClick={() => onSelect(entry.family)}
        >
          {t(`fontFamily.${entry.id}`)}
        </div>
      ))}
    </div>
  );
}

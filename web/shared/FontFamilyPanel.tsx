import { FONT_FAMILIES } from './constants';
import { useTranslation } from './i18n';
import { ContextMenu, PickerChoice } from './ContextMenu';

export interface FontFamilyPanelProps {
  x: number;
  y: number;
  currentFamily: string;
  onSelect: (family: string) => void;
  onClose?: () => void;
}

/** One entry per family list, each drawn in its own face; the same list text is active. */
export function FontFamilyPanel({ x, y, currentFamily, onSelect, onClose }: FontFamilyPanelProps) {
  const { t } = useTranslation();
  return (
    <ContextMenu x={x} y={y} role="radiogroup" label={t('ctx.fontFamily')} onClose={onClose} className="font-family-panel">
      {FONT_FAMILIES.map((entry) => (
        <PickerChoice
          key={entry.id}
          class="font-family-item"
          checked={entry.family === currentFamily}
          style={{ fontFamily: entry.family }}
          onPick={() => onSelect(entry.family)}
        >
          {t(`fontFamily.${entry.id}`)}
        </PickerChoice>
      ))}
    </ContextMenu>
  );
}

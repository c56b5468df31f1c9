import { FONT_COLORS } from './constants';
import { useTranslation } from './i18n';
import { ContextMenu, PickerChoice } from './ContextMenu';

export interface FontColorPanelProps {
  x: number;
  y: number;
  currentColor: string;
  onSelect: (color: string) => void;
  onClose?: () => void;
}

/** One dot per font colour; the dot whose text equals the current colour is active. */
export function FontColorPanel({ x, y, currentColor, onSelect, onClose }: FontColorPanelProps) {
  const { t } = useTranslation();
  return (
    <ContextMenu x={x} y={y} role="radiogroup" label={t('ctx.fontColor')} onClose={onClose} className="font-color-panel">
      {FONT_COLORS.map((entry) => (
        <PickerChoice
          key={entry.id}
          class="font-color-dot"
          checked={entry.color === currentColor}
          style={{ background: entry.color }}
          label={t(`fontColor.${entry.id}`)}
          title={t(`fontColor.${entry.id}`)}
          onPick={() => onSelect(entry.color)}
        />
      ))}
    </ContextMenu>
  );
}

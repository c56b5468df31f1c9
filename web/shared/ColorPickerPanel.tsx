import { NOTE_COLORS } from './constants';
import { useTranslation } from './i18n';
import { ContextMenu, PickerChoice } from './ContextMenu';

export interface ColorPickerPanelProps {
  x: number;
  y: number;
  currentColor: string;
  onSelect: (color: string) => void;
  className?: string;
  /** Escape calls it, where the page closes the picker on Escape. */
  onClose?: () => void;
  /** The picker's name for a screen reader; the note menu's entry name unless given. */
  label?: string;
}

/** One dot per note colour; the dot whose text equals the current colour is active. */
export function ColorPickerPanel({ x, y, currentColor, onSelect, className = '', onClose, label }: ColorPickerPanelProps) {
  const { t } = useTranslation();
  return (
    <ContextMenu x={x} y={y} role="radiogroup" label={label ?? t('ctx.bgColor')} onClose={onClose}
      className={`color-picker-panel ${className}`.trim()}>
      {NOTE_COLORS.map((entry) => (
        <PickerChoice
          key={entry.id}
          class="color-dot"
          checked={entry.color === currentColor}
          style={{ background: entry.color }}
          label={t(`color.${entry.id}`)}
          title={t(`color.${entry.id}`)}
          onPick={() => onSelect(entry.color)}
        />
      ))}
    </ContextMenu>
  );
}

import { FONT_SIZES } from './constants';
import { useTranslation } from './i18n';
import { ContextMenu, PickerChoice } from './ContextMenu';

export interface FontSizePanelProps {
  x: number;
  y: number;
  currentSize: number;
  onSelect: (size: number) => void;
  onClose?: () => void;
}

/** One entry per font size; only the same number is active, never its text. */
export function FontSizePanel({ x, y, currentSize, onSelect, onClose }: FontSizePanelProps) {
  const { t } = useTranslation();
  return (
    <ContextMenu x={x} y={y} role="radiogroup" label={t('ctx.fontSize')} onClose={onClose} className="font-size-panel">
      {FONT_SIZES.map((size) => (
        <PickerChoice key={size} class="font-size-item" checked={size === currentSize} onPick={() => onSelect(size)}>
          {`${size}px`}
        </PickerChoice>
      ))}
    </ContextMenu>
  );
}

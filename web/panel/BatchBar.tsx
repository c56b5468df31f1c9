import type { ComponentChildren } from 'preact';
import { SquareCheckBig, X } from 'lucide-preact';
import { useTranslation } from '../shared/i18n';

/** The bar over a list while notes are selected: their count, the actions, and cancel. */
export function BatchBar({ count, onCancel, children }: { count: number; onCancel: () => void; children: ComponentChildren }) {
  const { t } = useTranslation();
  return (
    <div class="batch-bar">
      <span class="batch-count">{t('list.selected', { count })}</span>
      <div class="batch-actions">
        {children}
        <button type="button" title={t('list.cancelSelect')} onClick={onCancel}>
          <X size={13} />
        </button>
      </div>
    </div>
  );
}

/** The bar over a list while nothing is selected: select-all, then any further buttons. */
export function SelectAllBar({ onSelectAll, children }: { onSelectAll: () => void; children?: ComponentChildren }) {
  const { t } = useTranslation();
  return (
    <div class="batch-bar batch-bar-empty">
      <button type="button" title={t('list.selectAll')} onClick={onSelectAll}>
        <SquareCheckBig size={13} />{t('list.selectAll')}
      </button>
      {children}
    </div>
  );
}

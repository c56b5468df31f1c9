import { useTranslation } from '../shared/i18n';
import { PANEL_TABS, type PanelTab } from './listRules';

interface Props {
  tab: PanelTab;
  notesCount: number;
  pinnedCount: number;
  onChange(tab: PanelTab): void;
}

/** The four tabs, and on the notes tab the number of notes and of pinned ones. */
export function TabBar({ tab, notesCount, pinnedCount, onChange }: Props) {
  const { t } = useTranslation();
  return (
    <div class="tab-bar">
      <div class="tab-bar-left" role="tablist">
        {PANEL_TABS.map((id) => (
          <button type="button" key={id} role="tab" aria-selected={id === tab}
            class={id === tab ? 'tab-btn active' : 'tab-btn'} onClick={() => onChange(id)}>
            {t(`tab.${id}`)}
          </button>
        ))}
      </div>
      {tab === 'notes' && (
        <div class="tab-bar-stats">
          {t('stats.total', { count: notesCount })}
          {pinnedCount > 0 && ` · ${t('stats.pinned', { count: pinnedCount })}`}
        </div>
      )}
    </div>
  );
}

// Search, sort and the new-note button above the notes and trash tabs.
import { ArrowDown, ArrowUp, Plus, Search, X } from 'lucide-preact';
import { useTranslation } from '../shared/i18n';
import { SORT_OPTIONS, type PanelTab, type SortDir, type SortKey } from './listRules';

interface Props {
  tab: PanelTab;
  search: string;
  sortKey: SortKey;
  sortDir: SortDir;
  onSearchChange(search: string): void;
  onSortKeyChange(key: SortKey): void;
  onSortDirToggle(): void;
  onNewNote(): void;
}

export function PanelHeader(props: Props) {
  const { t } = useTranslation();
  const { tab, search, sortKey, sortDir } = props;
  if (tab === 'settings' || tab === 'about') return null;
  const trash = tab === 'trash';

  return (
    <div class="panel-header">
      <div class="search-box">
        <span class="search-icon"><Search size={14} /></span>
        <input type="text" value={search} placeholder={t(trash ? 'search.trash' : 'search.notes')}
          onInput={(event) => props.onSearchChange(event.currentTarget.value)} />
        {search !== '' && (
          <button type="button" class="search-clear" title={t('search.clear')} onClick={() => props.onSearchChange('')}>
            <X size={12} />
          </button>
        )}
      </div>
      <div class="sort-box">
        <select class="sort-select" title={t('sort.by')} value={sortKey}
          onChange={(event) => props.onSortKeyChange(event.currentTarget.value as SortKey)}>
          {SORT_OPTIONS.map((option) => (
            <option key={option.key} value={option.key}>{t(option.labelKey)}</option>
          ))}
        </select>
        <button type="button" class="sort-dir-btn" title={t(sortDir === 'desc' ? 'sort.desc' : 'sort.asc')}
          onClick={props.onSortDirToggle}>
          {sortDir === 'desc' ? <ArrowDown size={15} /> : <ArrowUp size={15} />}
        </button>
      </div>
      {!trash && (
        <button type="button" class="new-btn" title={t('action.newNote')} onClick={props.onNewNote}>
          <Plus size={15} /> {t('action.new')}
        </button>
      )}
    </div>
  );
}

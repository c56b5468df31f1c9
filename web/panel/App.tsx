// The panel's root view: its view state, the hooks that act for the whole
// application, and the four tabs.
import { useState } from 'preact/hooks';
import { debugLog } from '../shared/host';
import { useTranslation } from '../shared/i18n';
import { useNoteStore } from '../shared/noteStore';
import { useSettingsStore } from '../shared/settingsStore';
import { AboutPage } from './AboutPage';
import type { PanelTab, SortDir, SortKey } from './listRules';
import { NoteList } from './NoteList';
import { PanelHeader } from './PanelHeader';
import { PanelLayout } from './PanelLayout';
import { listPlaceholder } from './settingsRules';
import { SettingsPage } from './SettingsPage';
import { TabBar } from './TabBar';
import { TrashList } from './TrashList';
import { useAppInit } from './useAppInit';
import { useDbRecovery } from './useDbRecovery';
import { useAutostartSync } from './useAutostartSync';
import { useCrossWindowSync } from './useCrossWindowSync';
import { useDarkMode } from './useDarkMode';
import { useFocusNote } from './useFocusNote';
import { useNewNote } from './useNewNote';
import { useSaveFailureNotice } from './useSaveFailureNotice';
import { useTrayTexts } from './useTrayTexts';

export function App() {
  const { notes, loading } = useNoteStore();
  const { settings } = useSettingsStore();
  const { t } = useTranslation();
  const [tab, setTab] = useState<PanelTab>('notes');
  const [search, setSearch] = useState('');
  const [sortKey, setSortKey] = useState<SortKey>('update_time');
  const [sortDir, setSortDir] = useState<SortDir>('desc');

  void debugLog(`[App] render: notes=${notes.length}, loading=${String(loading)}`).catch(() => undefined);

  useAppInit();
  useDbRecovery();
  useAutostartSync();
  useDarkMode();
  useTrayTexts();
  useCrossWindowSync();
  const handleNewNote = useNewNote();
  const onFocusNote = useFocusNote();
  useSaveFailureNotice();

  const placeholder = listPlaceholder(settings.placeholder, t);
  const pinnedCount = notes.filter((note) => note.is_top !== 0).length;

  let content;
  switch (tab) {
    case 'notes':
      content = (
        <NoteList notes={notes} search={search} sortKey={sortKey} sortDir={sortDir}
          placeholder={placeholder} loading={loading} onFocusNote={onFocusNote} />
      );
      break;
    case 'trash':
      content = <TrashList search={search} autoDeleteDays={settings.autoDeleteDays} placeholder={placeholder} />;
      break;
    case 'settings':
      content = <SettingsPage />;
      break;
    default:
      content = <AboutPage />;
  }

  return (
    <PanelLayout
      tab={tab}
      header={
        <PanelHeader tab={tab} search={search} sortKey={sortKey} sortDir={sortDir}
          onSearchChange={setSearch}
          onSortKeyChange={setSortKey}
          onSortDirToggle={() => setSortDir((dir) => (dir === 'desc' ? 'asc' : 'desc'))}
          onNewNote={() => void handleNewNote()} />
      }
      tabBar={
        <TabBar tab={tab} notesCount={notes.length} pinnedCount={pinnedCount}
          onChange={(next) => {
            setTab(next);
            setSearch('');
          }} />
      }
    >
      {content}
    </PanelLayout>
  );
}

// New notes from the tray, a note window, the header and the empty list; and
// the panel window goes to the tray when it is minimised.
import { useCallback, useEffect } from 'preact/hooks';
import { describeCause } from '../shared/dbFailure';
import { currentWindow, invoke, type IpcEvent } from '../shared/host';
import { translate } from '../shared/i18n';
import { useNoteStore } from '../shared/noteStore';
import { openNoteWindow } from '../shared/noteWindow';
import { useSettingsStore } from '../shared/settingsStore';
import type { NewNoteHint } from '../shared/types';
import { listenAll } from './listenAll';
import { showMessage } from './showMessage';

export const NEW_NOTE_REQUEST = 'new-note-request';

export async function handleNewNote(hint?: NewNoteHint): Promise<void> {
  try {
    const note = hint === undefined ? await useNoteStore.getState().addNote() : await useNoteStore.getState().addNote(hint);
    if (!note) return;
    await openNoteWindow(note);
    useSettingsStore.getState().addOpenNoteId(note.id);
  } catch (e) {
    console.error('创建新便签窗口失败:', e);
    // The list says the database cannot be used; a new note says the same rather than nothing.
    const { dbFailure, dbInitialized } = useNoteStore.getState();
    if (dbFailure && !dbInitialized) {
      showMessage(translate('alert.dbUnusable', { file: dbFailure.file, cause: describeCause(dbFailure.error, translate) }), {
        kind: 'db-unusable',
        holds: () => {
          const now = useNoteStore.getState();
          return now.dbFailure !== null && !now.dbInitialized;
        },
      });
    }
  }
}

export function useNewNote(): (hint?: NewNoteHint) => Promise<void> {
  useEffect(() => {
    const panel = currentWindow();
    const resized = panel.onResized(() => {
      void panel
        .isMinimized()
        .then((minimized) => (minimized ? invoke('minimize_to_tray') : undefined))
        .catch(() => undefined);
    });
    return () => void resized.then((unlisten) => unlisten()).catch(() => undefined);
  }, []);

  useEffect(() => {
    const stop = listenAll([
      ['new-note', (event: IpcEvent<unknown>) => void handleNewNote((event.payload ?? undefined) as NewNoteHint | undefined)],
    ]);
    const onRequest = () => void handleNewNote();
    window.addEventListener(NEW_NOTE_REQUEST, onRequest);
    return () => {
      stop();
      window.removeEventListener(NEW_NOTE_REQUEST, onRequest);
    };
  }, []);

  return useCallback((hint?: NewNoteHint) => handleNewNote(hint), []);
}

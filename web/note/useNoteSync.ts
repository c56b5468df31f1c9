import { useEffect } from 'preact/hooks';
import { currentWindow, listen, setBeforeClose, setUnsavedWrites } from '../shared/host';
import { useNoteStore } from '../shared/noteStore';
import { useSettingsStore } from '../shared/settingsStore';
import { NOTES_IMPORTED, type NoteIdPayload, type NoteUpdatedPayload } from '../shared/types';
import { unsavedNoteWrite } from '../shared/unsavedNoteWrites';
import { detached } from './detached';
import { guarded, storeRecord, takeRestored, type NoteHandle } from './noteActions';
import type { OwnEchoes } from './ownEchoes';
import { subscriptionSet } from './subscriptions';

/**
 * Keeps the window's note in step with the database: loads it, follows the
 * store and the other pages' changes, takes a restore over and closes the
 * window when the note goes.
 */
export function useNoteSync(h: NoteHandle, echoes: OwnEchoes): void {
  useEffect(() => {
    const { id, saver } = h;
    const held = subscriptionSet();

    // As the program or the window ends: the last write, and what it could not write for the host to keep.
    setBeforeClose(() => saver.finish());
    setUnsavedWrites(() => unsavedNoteWrite(id, saver.unsavedPatch(), Date.now()));

    void (async () => {
      const store = useNoteStore.getState();
      try {
        await store.ensureDb(id);
        await store.addNoteById(id);
      } catch {
        return;
      }
      guarded(() => useSettingsStore.getState().addOpenNoteId(id));
    })();

    // Takes over the store record, keeping what the saver says is not written yet.
    const syncFromStore = () => {
      const record = storeRecord(id);
      if (record) h.show(saver.view(record));
    };
    syncFromStore();
    const unsubscribeStore = useNoteStore.subscribe((state, previous) => {
      if (held.alive() && state.notes !== previous.notes) syncFromStore();
    });

    held.keep(
      listen<NoteUpdatedPayload>('note-updated', (event) => {
        const { id: updated, patch } = event.payload;
        if (!held.alive() || updated !== id) return;
        if (echoes.isOwn(patch)) return;
        if ('is_top' in patch && patch.is_top !== undefined) {
          detached(currentWindow().setAlwaysOnTop(patch.is_top !== 0));
        }
        const shown = h.shown();
        if (storeRecord(id)) {
          // Into the store record too, so the next sync keeps it.
          useNoteStore.setState({
            notes: useNoteStore.getState().notes.map((n) => (n.id === id ? { ...n, ...patch } : n)),
          });
        } else if (shown) {
          h.show(saver.view({ ...shown, ...patch }));
        }
      }),
    );

    held.keep(
      listen(NOTES_IMPORTED, () => {
        if (held.alive()) detached(takeRestored(h));
      }),
    );

    held.keep(
      listen<NoteIdPayload>('note-deleted', (event) => {
        if (!held.alive() || event.payload.id !== id) return;
        // Closed whether or not the last text could be written: the note is gone.
        detached(saver.flush().finally(() => currentWindow().close()));
      }),
    );

    return () => {
      held.release();
      unsubscribeStore();
    };
  }, []);
}

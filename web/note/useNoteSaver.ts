import { useMemo, useState } from 'preact/hooks';
import { failureText } from '../shared/dbFailure';
import { emit } from '../shared/host';
import { useNoteStore } from '../shared/noteStore';
import { NOTE_SAVE_FAILED, NOTE_SAVE_RECOVERED, type NotePatch, type NoteSaveFailedPayload } from '../shared/types';
import { detached } from './detached';
import { NoteSaver, type SaveStatus } from './noteSaver';
import { OwnEchoes } from './ownEchoes';

/** The saver of one note's window, with the status its title bar shows. */
export function useNoteSaver(id: number) {
  const [status, setStatus] = useState<SaveStatus>('idle');
  // The last failed write's error while the status is "failed".
  const [failure, setFailure] = useState<unknown>(null);
  const echoes = useMemo(() => new OwnEchoes(), []);
  const saver = useMemo(() => {
    // Whether the panel was told of a failure that has not ended yet.
    let told = false;
    const created: NoteSaver = new NoteSaver({
      write: async (patch: NotePatch) => {
        echoes.expect(patch);
        try {
          await useNoteStore.getState().updateNote(id, patch);
        } catch (e) {
          echoes.forget(patch);
          throw e;
        }
      },
      onStatus: (next) => {
        setStatus(next);
        // The episode is over: a message of the panel still waiting for it is dropped.
        if (told && next !== 'failed' && !created.failing) {
          told = false;
          detached(emit(NOTE_SAVE_RECOVERED, { id }));
        }
      },
      onFailure: (error, first) => {
        setFailure(error);
        // The panel says so once per episode, however often the write is retried.
        if (first) {
          told = true;
          const payload: NoteSaveFailedPayload = { id, error: failureText(error) };
          detached(emit(NOTE_SAVE_FAILED, payload));
        }
      },
    });
    return created;
  }, []);
  return { saver, echoes, status, failure };
}

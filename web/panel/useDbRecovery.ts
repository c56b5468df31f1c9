// A database that cannot be used once the panel is up (a configuration folder
// mounted read-only, say) is tried again every few seconds, as a failed save
// is, for as long as the failure lasts. Once it loads, the start-up goes on
// where the failure stopped it: the note windows that were open come back.
import { useEffect, useRef } from 'preact/hooks';
import { useNoteStore } from '../shared/noteStore';
import { reopenOpenNotes } from './bootstrap';

export const DB_RETRY_MS = 3000;

const unusableNow = (state: ReturnType<typeof useNoteStore.getState>) =>
  state.dbFailure !== null && !state.dbInitialized && !state.loading;

export function useDbRecovery(): void {
  const unusable = useNoteStore(unusableNow);
  const dbInitialized = useNoteStore((state) => state.dbInitialized);
  const waited = useRef(false);

  useEffect(() => {
    if (!unusable) return undefined;
    waited.current = true;
    let stopped = false;
    let timer: ReturnType<typeof setTimeout>;
    const attempt = async () => {
      try {
        await useNoteStore.getState().loadNotes();
      } catch {
        // tried again below
      }
      if (!stopped && unusableNow(useNoteStore.getState())) timer = setTimeout(() => void attempt(), DB_RETRY_MS);
    };
    timer = setTimeout(() => void attempt(), DB_RETRY_MS);
    return () => {
      stopped = true;
      clearTimeout(timer);
    };
  }, [unusable]);

  useEffect(() => {
    if (!dbInitialized || !waited.current) return;
    waited.current = false;
    void reopenOpenNotes();
  }, [dbInitialized]);
}

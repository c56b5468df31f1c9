// A fallback reload while the list is empty: after 1 s, 2 s and 3 s, each
// one scheduled only when a watched value changes, at most three in all.
import { useEffect, useRef } from 'preact/hooks';
import { useNoteStore } from '../shared/noteStore';

export const MAX_FALLBACK_RELOADS = 3;

export function useAppInit(): void {
  const loadNotes = useNoteStore((state) => state.loadNotes);
  const dbInitialized = useNoteStore((state) => state.dbInitialized);
  const count = useNoteStore((state) => state.notes.length);
  const loading = useNoteStore((state) => state.loading);
  const reloads = useRef(0);

  useEffect(() => {
    if (loading || (dbInitialized && count > 0)) return undefined;
    if (reloads.current >= MAX_FALLBACK_RELOADS) {
      console.log(`[useAppInit] 已达最大重试次数(${MAX_FALLBACK_RELOADS})，停止重试`);
      return undefined;
    }
    reloads.current += 1;
    const ms = reloads.current * 1000;
    console.log(`[useAppInit] 兜底重试 #${reloads.current}，延迟 ${ms}ms`);
    const timer = setTimeout(() => {
      void loadNotes().catch(() => undefined);
    }, ms);
    return () => clearTimeout(timer);
  }, [loadNotes, dbInitialized, count, loading]);
}

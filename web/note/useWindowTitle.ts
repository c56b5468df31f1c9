import { useEffect, useRef } from 'preact/hooks';
import { currentWindow } from '../shared/host';
import { translate } from '../shared/i18n';
import type { NoteRecord } from '../shared/types';
import { detached } from './detached';
import { noteTitle } from './noteRules';

/**
 * Titles the window after the note's first line, while a note is shown; a
 * change of colour titles it again, in the language of that moment.
 */
export function useWindowTitle(note: NoteRecord | null): void {
  const lastTitle = useRef<string | null>(null);
  useEffect(() => {
    if (!note) return;
    const title = noteTitle(note.content, translate('note.title'));
    if (title === lastTitle.current) return;
    lastTitle.current = title;
    try {
      detached(currentWindow().setTitle(title));
    } catch {
      // outside the host: no window to title
    }
  }, [note?.content, note?.bg_color, note !== null]);
}

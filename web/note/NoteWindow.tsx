import { useEffect } from 'preact/hooks';
import { currentWindow } from '../shared/host';
import { NoteCard } from './NoteCard';
import { detached } from './detached';
import { NoteLoading } from './NoteLoading';

interface NoteWindowProps {
  noteId: number | null;
}

/** The page of one note's window; a window opened without a valid id closes at once. */
export function NoteWindow({ noteId }: NoteWindowProps) {
  useEffect(() => {
    if (noteId !== null) return;
    console.error('无效的便签 ID，关闭窗口');
    detached(currentWindow().close());
  }, []);
  return noteId === null ? <NoteLoading /> : <NoteCard id={noteId} />;
}

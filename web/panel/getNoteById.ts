// A note by id: the listed one, else the row as stored (trash included).
import { DB_URL } from '../shared/db';
import { Database } from '../shared/host';
import { useNoteStore } from '../shared/noteStore';
import type { NoteRecord } from '../shared/types';

export async function getNoteById(id: number): Promise<NoteRecord | null> {
  try {
    const listed = useNoteStore.getState().notes.find((note) => note.id === id);
    if (listed) return listed;
    // A connection of its own, so a stale cached one cannot hide the row.
    const db = await Database.load(DB_URL);
    try {
      const rows = await db.select<NoteRecord>('SELECT * FROM notes WHERE id = ?', [id]);
      return rows[0] ?? null;
    } finally {
      void db.close().catch(() => undefined);
    }
  } catch {
    return null;
  }
}

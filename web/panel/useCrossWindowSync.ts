// Keeps the list and the open-note list in step with what other windows do.
import { useEffect } from 'preact/hooks';
import { sql } from '../shared/db';
import { useNoteStore } from '../shared/noteStore';
import { openNoteWindow } from '../shared/noteWindow';
import { useSettingsStore } from '../shared/settingsStore';
import type { NoteIdPayload, NoteRecord, NoteUpdatedPayload } from '../shared/types';
import { getNoteById } from './getNoteById';
import { listenAll } from './listenAll';

function idOf(payload: unknown): number | null {
  const id = (payload as NoteIdPayload | null)?.id;
  return typeof id === 'number' ? id : null;
}

const LIVE_NOTE = 'SELECT * FROM notes WHERE id = ? AND is_delete = 0';

/** A note heard of but not listed yet, while its row is read. */
interface Reading {
  /** Patches heard meanwhile, in order: laid over the row once it is read. */
  patches: Record<string, unknown>[];
  deleted: boolean;
}

const reading = new Map<number, Reading>();

function mergePatch(id: number, patch: Record<string, unknown>): void {
  const { notes } = useNoteStore.getState();
  useNoteStore.setState({ notes: notes.map((note) => (note.id === id ? { ...note, ...patch } : note)) });
}

/** Where a row goes in a list kept in load order: pinned first, then the latest change first. */
function insertInLoadOrder(notes: readonly NoteRecord[], row: NoteRecord): NoteRecord[] {
  const before = (other: NoteRecord) =>
    other.is_top < row.is_top || (other.is_top === row.is_top && other.update_time <= row.update_time);
  const at = notes.findIndex(before);
  return at < 0 ? [...notes, row] : [...notes.slice(0, at), row, ...notes.slice(at)];
}

// Another page made a note (a clone in its window, a window opened for an id
// without a row): its first broadcast names an id this list does not hold,
// and the row is read once to list it.
async function listNewNote(id: number, patch: Record<string, unknown>): Promise<void> {
  const pending = reading.get(id);
  if (pending) {
    pending.patches.push(patch);
    return;
  }
  const mine: Reading = { patches: [patch], deleted: false };
  reading.set(id, mine);
  let row: NoteRecord | undefined;
  try {
    [row] = await sql<NoteRecord>(LIVE_NOTE, [id]);
  } catch {
    row = undefined; // the next reload lists it
  } finally {
    reading.delete(id);
  }
  if (!row || mine.deleted) return;
  const { notes } = useNoteStore.getState();
  // Heard again meanwhile: the row read may be older than the last patch.
  const merged = mine.patches.slice(1).reduce<NoteRecord>((note, later) => ({ ...note, ...later }), row);
  if (notes.some((note) => note.id === id)) {
    for (const later of mine.patches) mergePatch(id, later);
    return;
  }
  useNoteStore.setState({ notes: insertInLoadOrder(notes, merged) });
}

function onNoteUpdated(payload: unknown): void {
  const id = idOf(payload);
  const patch = (payload as NoteUpdatedPayload).patch;
  if (id === null || patch === null || typeof patch !== 'object') return;
  const { notes } = useNoteStore.getState();
  if (notes.some((note) => note.id === id)) mergePatch(id, patch);
  else void listNewNote(id, patch);
}

function onNoteDeleted(payload: unknown): void {
  const id = idOf(payload);
  if (id === null) return;
  const pending = reading.get(id);
  if (pending) pending.deleted = true;
  useNoteStore.setState({ notes: useNoteStore.getState().notes.filter((note) => note.id !== id) });
  useSettingsStore.getState().removeOpenNoteId(id);
}

function onNoteWindowClosed(payload: unknown): void {
  if (typeof payload === 'number') useSettingsStore.getState().removeOpenNoteId(payload);
}

async function onNoteRestored(payload: unknown): Promise<void> {
  const id = idOf(payload);
  if (id === null) return;
  try {
    await useNoteStore.getState().loadNotes();
    const note = await getNoteById(id);
    if (!note) return;
    await openNoteWindow(note);
    useSettingsStore.getState().addOpenNoteId(note.id);
  } catch (e) {
    console.error('恢复便签窗口失败:', e);
  }
}

export function useCrossWindowSync(): void {
  useEffect(
    () =>
      listenAll([
        ['note-updated', (event) => onNoteUpdated(event.payload)],
        ['note-deleted', (event) => onNoteDeleted(event.payload)],
        ['note-window-closed', (event) => onNoteWindowClosed(event.payload)],
        ['note-restored', (event) => void onNoteRestored(event.payload)],
      ]),
    [],
  );
}

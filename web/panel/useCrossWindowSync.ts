// Keeps the list and the open-note list in step with what other windows do.
import { useEffect } from 'preact/hooks';
import { useNoteStore } from '../shared/noteStore';
import { openNoteWindow } from '../shared/noteWindow';
import { useSettingsStore } from '../shared/settingsStore';
import type { NoteIdPayload, NoteUpdatedPayload } from '../shared/types';
import { getNoteById } from './getNoteById';
import { listenAll } from './listenAll';

function idOf(payload: unknown): number | null {
  const id = (payload as NoteIdPayload | null)?.id;
  return typeof id === 'number' ? id : null;
}

function onNoteUpdated(payload: unknown): void {
  const id = idOf(payload);
  const patch = (payload as NoteUpdatedPayload).patch;
  if (id === null || patch === null || typeof patch !== 'object') return;
  const { notes } = useNoteStore.getState();
  if (!notes.some((note) => note.id === id)) return;
  useNoteStore.setState({ notes: notes.map((note) => (note.id === id ? { ...note, ...patch } : note)) });
}

function onNoteDeleted(payload: unknown): void {
  const id = idOf(payload);
  if (id === null) return;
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

// What a person can do to the note in this window, as plain functions over a
// handle the window gives them: no component state, no elements.
import { noteTextExport } from '../shared/backup';
import { selectActiveNote } from '../shared/db';
import { failureText } from '../shared/dbFailure';
import { currentWindow, emit, invoke, message, setBeforeClose } from '../shared/host';
import { translate } from '../shared/i18n';
import { useNoteStore } from '../shared/noteStore';
import { closeNoteWindow, openNoteWindow } from '../shared/noteWindow';
import { useSettingsStore } from '../shared/settingsStore';
import type { NewNoteHint, NoteMode, NotePatch, NoteRecord } from '../shared/types';
import { convertContent, sameGeometry, sameNote } from './noteRules';
import { detached } from './detached';
import type { NoteSaver } from './noteSaver';

const CLONE_OFFSET = 28;

/** What an operation needs of its window. */
export interface NoteHandle {
  readonly id: number;
  readonly saver: NoteSaver;
  /** The note as drawn, current between renders. */
  shown(): NoteRecord | null;
  show(next: NoteRecord): void;
  /** Closes the menu, the picker and an armed delete. */
  closeMenus(): void;
}

/** The open-note list must never break the page. */
export function guarded(work: () => void): void {
  try {
    work();
  } catch {
    // the list stays as it was
  }
}

export function storeRecord(id: number): NoteRecord | undefined {
  return useNoteStore.getState().notes.find((note) => note.id === id);
}

export async function closeNote(h: NoteHandle): Promise<void> {
  const { id, saver } = h;
  if (useSettingsStore.getState().settings.minimizeToTray) {
    // The window comes back as a person left it, without a menu hanging open.
    h.closeMenus();
    await invoke('hide_note_window', { noteId: id });
    return;
  }
  // Text that cannot be written yet stays on screen, in its failed state, rather than going away with the window.
  if (!(await saver.flush())) return;
  guarded(() => useSettingsStore.getState().removeOpenNoteId(id));
  await closeNoteWindow(id);
}

export async function togglePin(h: NoteHandle): Promise<void> {
  const current = h.shown();
  const flag = current && current.is_top !== 0 ? 0 : 1;
  await h.saver.write({ is_top: flag });
  await currentWindow().setAlwaysOnTop(flag === 1);
}

export async function toggleLock(h: NoteHandle): Promise<void> {
  const current = h.shown();
  if (!current) return;
  await h.saver.write({ is_locked: current.is_locked !== 0 ? 0 : 1 });
}

/** Asks the panel for a new note beside this one. */
export function requestNewNote(h: NoteHandle): void {
  const current = h.shown();
  if (!current) return;
  const hint: NewNoteHint = { pos_x: current.pos_x, pos_y: current.pos_y };
  detached(emit('new-note', hint));
}

/**
 * A change of the text on screen. While an input method composes
 * (`composing`), the text holds its uncommitted part: it is shown, not saved;
 * the commit arrives as a change with `composing` false.
 */
export function editContent(h: NoteHandle, value: string, composing = false): void {
  const current = h.shown();
  if (current) h.show({ ...current, content: value });
  if (composing) h.saver.compose(value);
  else h.saver.edit(value);
}

export async function switchMode(h: NoteHandle, target: NoteMode): Promise<void> {
  const source = h.shown()?.content ?? '';
  await h.saver.switchContent({ mode: target, content: convertContent(source, target) }, source);
}

export function copyText(h: NoteHandle): void {
  const current = h.shown();
  if (!current) return;
  try {
    detached(navigator.clipboard.writeText(current.content));
  } catch {
    // no clipboard: nothing copied
  }
}

/** A new note with this one's text and looks, a little below and to the right. */
export async function cloneNote(h: NoteHandle): Promise<void> {
  const source = h.shown();
  if (!source) return;
  try {
    const store = useNoteStore.getState();
    const row = await store.addNote({ pos_x: source.pos_x + CLONE_OFFSET, pos_y: source.pos_y + CLONE_OFFSET });
    if (!row) return;
    await store.updateNote(row.id, {
      content: source.content,
      bg_color: source.bg_color,
      font_size: source.font_size,
      font_color: source.font_color,
      mode: source.mode,
    });
    await openNoteWindow({ ...row, bg_color: source.bg_color, is_top: 0 });
    guarded(() => useSettingsStore.getState().addOpenNoteId(row.id));
  } catch (e) {
    console.error('复制便签失败:', e);
  }
}

export async function exportText(h: NoteHandle): Promise<void> {
  const { id, saver } = h;
  if (!h.shown()) return;
  try {
    // What the user sees goes out: text typed in the last moments is written first.
    await saver.flush();
    const unsaved = saver.unsavedContent;
    const record = storeRecord(id);
    const content = unsaved !== null && record
      ? noteTextExport({ ...record, content: unsaved })
      : useNoteStore.getState().exportNote(id);
    await invoke('export_note_to_file', { noteId: id, content });
  } catch (e) {
    console.error('导出失败:', e);
    // A box on this note's window, like the host's file dialog before it.
    detached(message(translate('alert.exportFail', { cause: failureText(e) }), translate('dialog.ok')));
  }
}

/** Moves the note to the trash and closes its window; on failure both stay. */
export async function deleteNote(h: NoteHandle): Promise<void> {
  const { id, saver } = h;
  try {
    await saver.flush();
    await useNoteStore.getState().deleteNote(id);
  } catch {
    return; // the note and its window stay
  }
  await closeNoteWindow(id);
}

/** Writes a picked style; false when the write failed and the style is unchanged. */
export async function setStyle(h: NoteHandle, patch: NotePatch): Promise<boolean> {
  try {
    await h.saver.write(patch);
  } catch {
    return false;
  }
  return true;
}

// A restore or merge replaced rows: this window's note is read again. Where
// the database now holds another note than the one this window knew, the
// window takes it over whole and forgets the saves it had waiting, which
// would write the old text over it; a note no longer live closes its window.
export async function takeRestored(h: NoteHandle): Promise<void> {
  const { id, saver } = h;
  const known = storeRecord(id) ?? h.shown();
  // The window's own writes go on while the rows are read, and the row read
  // may hold one whose answer has not reached the store yet: a row equal to
  // any version the store held meanwhile is this window's, not the restore's.
  const versions: NoteRecord[] = known ? [known] : [];
  const unsubscribe = useNoteStore.subscribe(() => {
    const record = storeRecord(id);
    if (record) versions.push(record);
  });
  let rows: NoteRecord[];
  try {
    rows = await selectActiveNote(id);
    await saver.settled();
  } catch (e) {
    console.error('读取恢复后的便签失败:', e);
    return;
  } finally {
    unsubscribe();
  }
  const restored = rows[0];
  if (!restored) {
    saver.reset();
    setBeforeClose(undefined);
    await currentWindow().close();
    return;
  }
  if (!versions.some((version) => sameNote(version, restored))) {
    saver.reset();
    h.closeMenus();
    if (!known || known.is_top !== restored.is_top) {
      detached(currentWindow().setAlwaysOnTop(restored.is_top !== 0));
    }
    if (!known || !sameGeometry(known, restored)) {
      detached(invoke('update_note_window', {
        noteId: id, x: restored.pos_x, y: restored.pos_y, w: restored.width, h: restored.height, isTop: restored.is_top === 1,
      }));
    }
  }
  useNoteStore.setState({ notes: rows });
}

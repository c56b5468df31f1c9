// The notes store of a page: the live notes as last loaded, and every
// operation that reads or changes notes and tells the other pages about it.
import * as backup from './backup';
import { create } from './boundStore';
import { DEFAULT_NOTE } from './constants';
import {
  DB_URL,
  SELECT_ACTIVE_NOTES,
  closeDb,
  countActiveNotes,
  databaseFile,
  execSql,
  markDbNotReady,
  purgeTrash,
  selectActiveNote,
  selectActiveNotes,
  setupSchema,
  sql,
} from './db';
import { Database, debugLog, emit, type SqlValue } from './host';
import { calcNextPosition, cascadePosition } from './placement';
import {
  NOTE_GONE,
  NOTE_PATCH_COLUMNS,
  NOTES_IMPORTED,
  type NewNoteHint,
  type NoteIdPayload,
  type NotePatch,
  type NoteRecord,
  type NoteUpdatedPayload,
} from './types';

const RETRY_DELAY_MS = 500;
const RETRY_COUNT = 3;
const DEFAULT_RETENTION_DAYS = 30;

const INSERT_NOTE = [
  'INSERT INTO notes (content, bg_color, font_size, font_color, is_top, is_locked, is_delete, pos_x, pos_y, width, height, mode, create_time, update_time)',
  "VALUES ('', ?, ?, ?, 0, 0, 0, ?, ?, ?, ?, ?, ?, ?)",
].join('\n');

const INSERT_NOTE_WITH_ID = [
  'INSERT INTO notes (id, content, bg_color, font_size, font_color, is_top, is_locked, is_delete, pos_x, pos_y, width, height, mode, create_time, update_time)',
  "VALUES (?, '', ?, ?, ?, 0, 0, 0, ?, ?, ?, ?, ?, ?, ?)",
].join('\n');

const PATCH_COLUMNS: ReadonlySet<string> = new Set(NOTE_PATCH_COLUMNS);

/** A bridge failure arrives as its error text; a script error as name and message. */
function failureText(e: unknown): string {
  return String(e);
}

function delay(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

async function broadcast(event: string, payload: unknown): Promise<void> {
  try {
    await emit(event, payload);
  } catch {
    // the store has changed already; other pages catch up on their next reload
  }
}

/** A note this page made reaches the other pages' lists as its first change. */
function announceNew(id: number, time: number): Promise<void> {
  return broadcast('note-updated', { id, patch: { update_time: time } } satisfies NoteUpdatedPayload);
}

/**
 * Reads the live notes through a connection of its own, so a stale cached
 * connection cannot hide rows, and reports the outcome to the host.
 */
async function probeActiveNotes(okPrefix: string, failPrefix: string): Promise<NoteRecord[]> {
  let rows: NoteRecord[] = [];
  try {
    const db = await Database.load(DB_URL);
    rows = await db.select<NoteRecord>(SELECT_ACTIVE_NOTES);
    await db.close();
    await debugLog(`${okPrefix}${rows.length} 条`);
  } catch (e) {
    await debugLog(`${failPrefix}${failureText(e)}`);
  }
  return rows;
}

async function retentionDays(): Promise<number> {
  const { useSettingsStore } = await import('./settingsStore');
  return useSettingsStore.getState().settings.autoDeleteDays || DEFAULT_RETENTION_DAYS;
}

/** Refuses any key that is not a changeable column: keys become SQL text. */
function assertPatchColumns(patch: NotePatch): void {
  for (const key of Object.keys(patch)) {
    if (!PATCH_COLUMNS.has(key)) throw new Error(`updateNote: "${key}" is not a note column`);
  }
}

/** Why the last loadNotes could not open or set up the database, and which file it is. */
export interface DbFailure {
  file: string;
  error: string;
}

export interface NoteState {
  notes: NoteRecord[];
  loading: boolean;
  dbInitialized: boolean;
  /** Set when a loadNotes failed; cleared when one loads the notes. */
  dbFailure: DbFailure | null;
  /**
   * The note a note window's store keeps to: `notes` then holds that note
   * alone (or nothing while it is not live), and a new note is placed by
   * the count of live notes in the database. Null in the panel.
   */
  ownNote: number | null;
  loadNotes(): Promise<void>;
  /** Loads once: every live note, or with `ownNote` that note alone. */
  ensureDb(ownNote?: number): Promise<void>;
  addNote(hint?: NewNoteHint): Promise<NoteRecord | undefined>;
  addNoteById(id: number): Promise<void>;
  updateNote(id: number, patch: NotePatch): Promise<void>;
  deleteNote(id: number): Promise<void>;
  restoreNote(id: number): Promise<void>;
  permanentDelete(id: number): Promise<void>;
  emptyTrash(): Promise<void>;
  getAllNotes(): NoteRecord[];
  exportNote(id: number): string;
  exportAllNotes(): Promise<void>;
  importNotes(merge: boolean): Promise<number>;
}

// A note window's store reads only its own row; the panel's reads them all.
function reloadNotes(state: NoteState): Promise<NoteRecord[]> {
  return state.ownNote === null ? selectActiveNotes() : selectActiveNote(state.ownNote);
}

// The cascade counts the live notes: those of the panel's list, or those in
// the database for a store that does not hold them.
async function nextPosition(state: NoteState): Promise<{ x: number; y: number }> {
  return state.ownNote === null ? calcNextPosition(state.notes) : cascadePosition(await countActiveNotes());
}

export const useNoteStore = create<NoteState>((set, get) => ({
  notes: [],
  loading: true,
  dbInitialized: false,
  dbFailure: null,
  ownNote: null,

  async loadNotes() {
    await debugLog('[loadNotes] 开始执行...');
    try {
      console.log('[loadNotes] Step 1: 测试查询 DB 状态...');
      const existing = await probeActiveNotes('[loadNotes] 独立连接测试: ', '[loadNotes] 独立连接测试失败: ');
      if (existing.length > 0) {
        await debugLog(`[loadNotes] DB 已有数据，直接返回 ${existing.length} 条`);
        set({ dbInitialized: true, notes: existing, loading: false, dbFailure: null });
        return;
      }

      await debugLog('[loadNotes] Step 2: 执行 DDL 建表...');
      await setupSchema();
      await purgeTrash(await retentionDays());
      await debugLog('[loadNotes] Step 3: DDL 完成，用独立连接查询...');
      let rows = await probeActiveNotes('[loadNotes] DDL 后独立连接查询: ', '[loadNotes] DDL 后独立连接查询失败: ');

      if (rows.length === 0) {
        await debugLog('[loadNotes] 独立连接也查到 0 条，尝试重建主连接...');
        await closeDb();
        rows = await selectActiveNotes();
        await debugLog(`[loadNotes] 重建主连接后查询: ${rows.length} 条`);
        for (let attempt = 1; attempt <= RETRY_COUNT && rows.length === 0; attempt++) {
          await debugLog(`[loadNotes] 查询仍为空，重试 #${attempt}...`);
          await delay(RETRY_DELAY_MS);
          await closeDb();
          rows = await selectActiveNotes();
          await debugLog(`[loadNotes] 重试 #${attempt} 结果: ${rows.length} 条`);
        }
      }

      await debugLog(`[loadNotes] 完成! notes=${rows.length} 条, dbInitialized=true`);
      set({ dbInitialized: true, notes: rows, loading: false, dbFailure: null });
    } catch (e) {
      try {
        await debugLog(`[loadNotes] 失败: ${failureText(e)}`);
      } catch {
        // the host is unreachable; the failure ends here all the same
      }
      markDbNotReady();
      set({ loading: false, dbFailure: { file: await databaseFile(), error: failureText(e) } });
    }
  },

  async ensureDb(ownNote) {
    if (get().dbInitialized) return;
    if (ownNote !== undefined) set({ ownNote });
    try {
      const rows = await reloadNotes(get());
      set({ notes: rows, loading: false, dbInitialized: true });
    } catch {
      set({ loading: false });
    }
  },

  // The hint is accepted for the callers' sake; placement follows the cascade.
  async addNote(_hint?: NewNoteHint) {
    const now = Date.now();
    const { x, y } = await nextPosition(get());
    const { lastInsertId } = await execSql(INSERT_NOTE, [
      DEFAULT_NOTE.bg_color, DEFAULT_NOTE.font_size, DEFAULT_NOTE.font_color,
      x, y, DEFAULT_NOTE.width, DEFAULT_NOTE.height, DEFAULT_NOTE.mode, now, now,
    ]);
    const rows = await reloadNotes(get());
    set({ notes: rows });
    const made = get().ownNote !== null
      ? // The row this insert wrote, not another page's of the same moment.
        (await selectActiveNote(lastInsertId))[0]
      : rows.find((note) => note.create_time === now && note.update_time === now) ?? rows[0];
    if (made) await announceNew(made.id, now);
    return made;
  },

  async addNoteById(id) {
    // A window's store that has just read its own note knows the row is there.
    if (get().ownNote === id && get().notes.some((note) => note.id === id)) return;
    const existing = await sql('SELECT * FROM notes WHERE id = ?', [id]);
    if (existing.length > 0) return;
    const now = Date.now();
    const { x, y } = await nextPosition(get());
    await execSql(INSERT_NOTE_WITH_ID, [
      id, DEFAULT_NOTE.bg_color, DEFAULT_NOTE.font_size, DEFAULT_NOTE.font_color,
      x, y, DEFAULT_NOTE.width, DEFAULT_NOTE.height, DEFAULT_NOTE.mode, now, now,
    ]);
    set({ notes: await reloadNotes(get()) });
    await announceNew(id, now);
  },

  async updateNote(id, patch) {
    assertPatchColumns(patch);
    const keys = Object.keys(patch) as (keyof NotePatch)[];
    const assignments = [...keys.map((key) => `${key} = ?`), 'update_time = ?'];
    const params: SqlValue[] = [...keys.map((key) => (patch[key] ?? null) as SqlValue), Date.now(), id];
    const { rowsAffected } = await execSql(`UPDATE notes SET ${assignments.join(', ')} WHERE id = ?`, params);
    // The row is gone (a restore that did not hold the note, another program):
    // nothing was written, and saying otherwise would lose the text.
    if (rowsAffected === 0) throw new Error(`${NOTE_GONE} ${id}`);

    set({
      notes: get().notes.map((note) => (note.id === id ? { ...note, ...patch, update_time: Date.now() } : note)),
    });
    const payload: NoteUpdatedPayload = { id, patch: { ...patch, update_time: Date.now() } };
    await broadcast('note-updated', payload);
  },

  async deleteNote(id) {
    await execSql('UPDATE notes SET is_delete = 1, update_time = ? WHERE id = ?', [Date.now(), id]);
    set({ notes: get().notes.filter((note) => note.id !== id) });
    await broadcast('note-deleted', { id } satisfies NoteIdPayload);
  },

  async restoreNote(id) {
    await execSql('UPDATE notes SET is_delete = 0, update_time = ? WHERE id = ?', [Date.now(), id]);
    await get().loadNotes();
    await broadcast('note-restored', { id } satisfies NoteIdPayload);
  },

  async permanentDelete(id) {
    await execSql('DELETE FROM notes WHERE id = ?', [id]);
    set({ notes: get().notes.filter((note) => note.id !== id) });
  },

  async emptyTrash() {
    await execSql('DELETE FROM notes WHERE is_delete = 1');
    set({ notes: get().notes.filter((note) => note.is_delete === 0) });
  },

  getAllNotes() {
    return get().notes.filter((note) => note.is_delete === 0);
  },

  exportNote(id) {
    const note = get().notes.find((candidate) => candidate.id === id);
    return note ? backup.noteTextExport(note) : '';
  },

  exportAllNotes() {
    return backup.exportAllNotes();
  },

  async importNotes(merge) {
    // The import reloads once it has written: only then have the note windows
    // anything to read again. A cancelled dialog or a refused file writes nothing.
    let written = false;
    try {
      return await backup.importNotes(merge, () => {
        written = true;
        return get().loadNotes();
      });
    } finally {
      if (written) await broadcast(NOTES_IMPORTED, null);
    }
  },
}));

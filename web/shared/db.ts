// The page's database connection, the statement helpers every page uses, the
// schema with its additive migrations, the trash purge and the open-note list
// kept in table meta.
import { DEFAULT_NOTE } from './constants';
import { Database, invoke, type QueryResult, type SqlValue } from './host';
import type { NoteRecord } from './types';

export const DB_URL = 'sqlite:notes.db';

export const SELECT_ACTIVE_NOTES = 'SELECT * FROM notes WHERE is_delete = 0 ORDER BY is_top DESC, update_time DESC';

const DAY_MS = 24 * 60 * 60 * 1000;

// One cached connection per page. `ready` false with a handle cached means
// the next statement opens a fresh connection (set after a failed loadNotes).
let cached: Database | null = null;
let ready = false;
// Statements that start together while nothing is cached share one load.
let opening: Promise<Database> | null = null;

export async function getDb(): Promise<Database> {
  if (cached && ready) return cached;
  if (opening) return opening;
  cached = null;
  ready = false;
  opening = Database.load(DB_URL);
  try {
    const db = await opening;
    cached = db;
    ready = true;
    return db;
  } finally {
    opening = null;
  }
}

export async function sql<T = Record<string, unknown>>(query: string, params: SqlValue[] = []): Promise<T[]> {
  const db = await getDb();
  return db.select<T>(query, params);
}

/** Runs one statement; answers how many rows it changed. */
export async function execSql(query: string, params: SqlValue[] = []): Promise<QueryResult> {
  const db = await getDb();
  return db.execute(query, params);
}

/**
 * One statement of a batch: SQL text and its positional values, or `rows`,
 * lists of values the statement runs with one after another (prepared once).
 */
export type SqlStatement = { query: string; values: SqlValue[] } | { query: string; rows: SqlValue[][] };

/**
 * Runs the statements in order in one transaction on one connection: either
 * every one of them is written or, when any fails, none is, and the failure
 * of the statement that failed reaches the caller. Answers the rows the
 * statements wrote, together.
 */
export async function execBatch(statements: readonly SqlStatement[]): Promise<number> {
  const db = await getDb();
  const [affected] = await invoke<[number, number]>('plugin:sql|execute', { db: db.handle, batch: statements });
  return affected;
}

export async function closeDb(): Promise<void> {
  const db = cached;
  if (db) {
    try {
      await db.close();
    } catch {
      // the handle is forgotten either way
    }
  }
  cached = null;
  ready = false;
}

/** Leaves the handle cached but makes the next statement open a fresh one. */
export function markDbNotReady(): void {
  ready = false;
}

/** The path of notes.db as SQLite names it, read through a connection of its own; "notes.db" when even that fails. */
export async function databaseFile(): Promise<string> {
  try {
    const db = await Database.load(DB_URL);
    try {
      // Answers even for a file that is no database: it reads no page of it.
      const rows = await db.select<{ name: string; file: string }>('PRAGMA database_list');
      return rows.find((row) => row.name === 'main')?.file || 'notes.db';
    } finally {
      await db.close().catch(() => undefined);
    }
  } catch {
    return 'notes.db';
  }
}

export function selectActiveNotes(): Promise<NoteRecord[]> {
  return sql<NoteRecord>(SELECT_ACTIVE_NOTES);
}

/** The note with this id while it is live: one row or none. */
export function selectActiveNote(id: number): Promise<NoteRecord[]> {
  return sql<NoteRecord>('SELECT * FROM notes WHERE id = ? AND is_delete = 0', [id]);
}

/** How many notes are live, without reading them. */
export async function countActiveNotes(): Promise<number> {
  const [row] = await sql<{ live: number }>('SELECT COUNT(*) AS live FROM notes WHERE is_delete = 0');
  return row?.live ?? 0;
}

// ---------------------------------------------------------------- schema

// Columns 1 to 15; font_family comes from migration 3 so that every database,
// old or new, ends with it as the last column.
const NOTES_COLUMNS: readonly string[] = [
  'id INTEGER PRIMARY KEY AUTOINCREMENT',
  "content TEXT NOT NULL DEFAULT ''",
  `bg_color TEXT NOT NULL DEFAULT '${DEFAULT_NOTE.bg_color}'`,
  `font_size INTEGER NOT NULL DEFAULT ${DEFAULT_NOTE.font_size}`,
  `font_color TEXT NOT NULL DEFAULT '${DEFAULT_NOTE.font_color}'`,
  `is_top INTEGER NOT NULL DEFAULT ${DEFAULT_NOTE.is_top}`,
  `is_locked INTEGER NOT NULL DEFAULT ${DEFAULT_NOTE.is_locked}`,
  `is_delete INTEGER NOT NULL DEFAULT ${DEFAULT_NOTE.is_delete}`,
  `pos_x REAL NOT NULL DEFAULT ${DEFAULT_NOTE.pos_x}`,
  `pos_y REAL NOT NULL DEFAULT ${DEFAULT_NOTE.pos_y}`,
  `width REAL NOT NULL DEFAULT ${DEFAULT_NOTE.width}`,
  `height REAL NOT NULL DEFAULT ${DEFAULT_NOTE.height}`,
  `mode TEXT NOT NULL DEFAULT '${DEFAULT_NOTE.mode}'`,
  'create_time INTEGER NOT NULL DEFAULT 0',
  'update_time INTEGER NOT NULL DEFAULT 0',
];

const CREATE_NOTES = `CREATE TABLE IF NOT EXISTS notes (${NOTES_COLUMNS.join(', ')})`;
const CREATE_META = 'CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY,value TEXT NOT NULL)';

// Tried on every set-up; each fails quietly once its column exists.
const MIGRATIONS: readonly string[] = [
  'font_size INTEGER NOT NULL DEFAULT 14',
  "font_color TEXT NOT NULL DEFAULT '#333333'",
  "font_family TEXT NOT NULL DEFAULT 'Microsoft YaHei'",
  "mode TEXT NOT NULL DEFAULT 'normal'",
  'is_locked INTEGER NOT NULL DEFAULT 0',
];
const LOCK_MIGRATION = MIGRATIONS.length - 1;

/** Journal mode, both tables and the five migrations; safe to run again. */
export async function setupSchema(): Promise<void> {
  await execSql('PRAGMA journal_mode=WAL');
  await execSql(CREATE_NOTES);
  await execSql(CREATE_META);
  for (const [index, column] of MIGRATIONS.entries()) {
    try {
      await execSql(`ALTER TABLE notes ADD COLUMN ${column}`);
      // Pinned notes of a database from before the position lock become locked.
      if (index === LOCK_MIGRATION) await execSql('UPDATE notes SET is_locked = 1 WHERE is_top = 1');
    } catch {
      // the column exists already
    }
  }
}

/** Deletes notes trashed more than `days` days ago; one trashed exactly then stays. */
export async function purgeTrash(days: number): Promise<void> {
  await execSql('DELETE FROM notes WHERE is_delete = 1 AND update_time < ?', [Date.now() - days * DAY_MS]);
}

// ---------------------------------------------------------------- open-note list

export async function saveOpenNoteIds(ids: readonly number[]): Promise<void> {
  try {
    const text = JSON.stringify(ids);
    await execSql(
      "INSERT INTO meta (key, value) VALUES ('open_note_ids', ?) ON CONFLICT(key) DO UPDATE SET value = ?",
      [text, text],
    );
  } catch (e) {
    console.error('保存 openNoteIds 失败:', e);
  }
}

export async function loadOpenNoteIds(): Promise<unknown> {
  try {
    const rows = await sql<{ value: string }>("SELECT value FROM meta WHERE key = 'open_note_ids'");
    return rows.length > 0 ? JSON.parse(rows[0].value) : [];
  } catch {
    return [];
  }
}

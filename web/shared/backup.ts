// The plain-text export of one note and the JSON backup of every row.
import { COLUMN_DEFAULT_FONT_FAMILY } from './constants';
import { execBatch, sql, type SqlStatement } from './db';
import { invoke, type SqlValue } from './host';
import type { BackupFile, NoteRecord } from './types';

/** The web view's default locale date-time format, in local time. */
function localDateTime(ms: number): string {
  return new Date(ms).toLocaleString();
}

function checklistLines(content: string): string | null {
  let items: unknown;
  try {
    items = JSON.parse(content);
  } catch {
    return null;
  }
  if (!Array.isArray(items)) return null;
  return items
    .map((item) => {
      const entry = (item ?? {}) as { text?: unknown; done?: unknown };
      return `${entry.done === true ? '[x]' : '[ ]'} ${String(entry.text)}`;
    })
    .join('\n');
}

export function noteTextExport(note: NoteRecord): string {
  const body = (note.mode === 'todo' ? checklistLines(note.content) : null) ?? note.content;
  return [`创建: ${localDateTime(note.create_time)}`, `更新: ${localDateTime(note.update_time)}`, '---', body].join('\n');
}

export async function exportAllNotes(): Promise<void> {
  const rows = await sql<NoteRecord>('SELECT * FROM notes ORDER BY id');
  const backup: BackupFile = { version: 1, exportedAt: Date.now(), notes: rows };
  await invoke('export_all_notes', { notesJson: JSON.stringify(backup, null, 2) });
}

// font_family travels too, so a restore keeps each note's font.
const IMPORT_COLUMNS =
  '(id, content, bg_color, font_size, font_color, is_top, is_locked, is_delete, pos_x, pos_y, width, height, mode, create_time, update_time, font_family)';

const IMPORT_NOTE = [
  'INSERT OR REPLACE INTO notes',
  IMPORT_COLUMNS,
  'VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)',
].join('\n');

// A merge never takes a note from the user. A note is known by its id and
// create_time: the entry of a note the database holds replaces it only when it
// was updated later. An entry whose id another note holds is added with a new
// id, and any entry is skipped when a row with its create_time, update_time and
// content is there already (the copy an earlier merge of the file added), so
// merging one file twice writes nothing the second time. OR REPLACE only
// replaces the row of the same note, and gives a missing member its column's
// default. The values are those of importParams, then mergeParams.
const MERGE_NOTE = [
  'INSERT OR REPLACE INTO notes',
  IMPORT_COLUMNS,
  'SELECT CASE WHEN EXISTS (SELECT 1 FROM notes WHERE id = ? AND create_time <> ?) THEN NULL ELSE ? END,',
  '  ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?',
  'WHERE EXISTS (SELECT 1 FROM notes WHERE id = ? AND create_time = ? AND update_time < ?)',
  '  OR (NOT EXISTS (SELECT 1 FROM notes WHERE id = ? AND create_time = ?)',
  '    AND NOT EXISTS (SELECT 1 FROM notes WHERE create_time = ? AND update_time = ? AND content = ?))',
].join('\n');

const PLAIN_MEMBERS = [
  'id', 'content', 'bg_color', 'font_size', 'font_color', 'is_top',
] as const;
const LATER_MEMBERS = [
  'is_delete', 'pos_x', 'pos_y', 'width', 'height', 'mode', 'create_time', 'update_time',
] as const;

type BackupEntry = Record<string, unknown>;

const isText = (value: unknown) => typeof value === 'string';
const isFiniteNumber = (value: unknown) => typeof value === 'number' && Number.isFinite(value);
const isFlag = (value: unknown) => value === 0 || value === 1;

// What each column accepts. A member that is missing or null takes the
// column's default, as SQLite's REPLACE gives it.
const MEMBER_RULES: Readonly<Record<string, (value: unknown) => boolean>> = {
  id: (value) => Number.isSafeInteger(value) && (value as number) > 0,
  content: isText,
  bg_color: isText,
  font_size: isFiniteNumber,
  font_color: isText,
  is_top: isFlag,
  is_locked: isFlag,
  is_delete: isFlag,
  pos_x: isFiniteNumber,
  pos_y: isFiniteNumber,
  width: isFiniteNumber,
  height: isFiniteNumber,
  mode: (value) => value === 'normal' || value === 'todo',
  create_time: isFiniteNumber,
  update_time: isFiniteNumber,
  font_family: isText,
};

/**
 * The entries of a backup text, every one checked before anything is written:
 * a file is taken whole or not at all. Throws, naming the first fault, when
 * the text is no backup, holds no entry or holds an entry a column would refuse.
 */
export function readBackupEntries(text: string): BackupEntry[] {
  const parsed = JSON.parse(text) as unknown;
  const notes = parsed !== null && typeof parsed === 'object' ? (parsed as { notes?: unknown }).notes : undefined;
  if (!Array.isArray(notes)) throw new Error('the file holds no notes list');
  if (notes.length === 0) throw new Error('the file holds no note');
  notes.forEach((element: unknown, index) => {
    if (element === null || typeof element !== 'object' || Array.isArray(element)) {
      throw new Error(`entry ${index + 1} is not an object`);
    }
    for (const [name, accepts] of Object.entries(MEMBER_RULES)) {
      const value = (element as BackupEntry)[name];
      if (value != null && !accepts(value)) throw new Error(`entry ${index + 1}: ${name} ${JSON.stringify(value)} is refused`);
    }
  });
  return notes as BackupEntry[];
}

function importParams(entry: BackupEntry): SqlValue[] {
  const member = (name: string): SqlValue => (entry[name] ?? null) as SqlValue;
  return [
    ...PLAIN_MEMBERS.map(member),
    entry.is_locked == null ? 0 : member('is_locked'),
    ...LATER_MEMBERS.map(member),
    entry.font_family == null ? COLUMN_DEFAULT_FONT_FAMILY : member('font_family'),
  ];
}

// The values of MERGE_NOTE: the entry's id as its CASE asks, the columns, then
// the tests of its WHERE, on the values the row would be stored with.
function mergeParams(entry: BackupEntry): SqlValue[] {
  const [id, ...columns] = importParams(entry);
  const created = (entry.create_time ?? 0) as SqlValue;
  const updated = (entry.update_time ?? 0) as SqlValue;
  const content = (entry.content ?? '') as SqlValue;
  return [id, created, id, ...columns, id, created, updated, id, created, created, updated, content];
}

/**
 * Asks the host for a backup file and writes its notes: merge false replaces
 * every row, trash included; merge true adds and updates notes as MERGE_NOTE
 * says and removes none. The file is checked whole first and written in one
 * transaction, so a refused file or a failed write changes nothing. Answers
 * how many entries were written (a merge: how many notes it added or
 * updated); 0 when the dialog was cancelled.
 */
export async function importNotes(merge: boolean, reload: () => Promise<void>): Promise<number> {
  const answer = await invoke<string>('import_notes');
  // Some editors save UTF-8 with a byte-order mark; it is no part of the JSON.
  const text = answer && answer.startsWith('\uFEFF') ? answer.slice(1) : answer;
  if (!text) return 0;
  const entries = readBackupEntries(text);

  if (merge) {
    const written = await execBatch(entries.map((entry) => ({ query: MERGE_NOTE, values: mergeParams(entry) })));
    await reload();
    return written;
  }
  const statements: SqlStatement[] = entries.map((entry) => ({ query: IMPORT_NOTE, values: importParams(entry) }));
  statements.unshift({ query: 'DELETE FROM notes', values: [] });
  await execBatch(statements);
  await reload();
  return entries.length;
}

// The plain-text export of one note and the JSON backup of every row.
import { COLUMN_DEFAULT_FONT_FAMILY } from './constants';
import { execBatch, sql, type SqlStatement } from './db';
import { invoke } from './host';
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
const IMPORT_COLUMN_NAMES = [
  'id', 'content', 'bg_color', 'font_size', 'font_color', 'is_top', 'is_locked', 'is_delete',
  'pos_x', 'pos_y', 'width', 'height', 'mode', 'create_time', 'update_time', 'font_family',
] as const;
const IMPORT_COLUMNS = `(${IMPORT_COLUMN_NAMES.join(', ')})`;

// The entries reach the database once, as the JSON text of the list the page
// checked (not the file's own text, in which a member named twice would read
// differently), and SQLite reads each column from the member of its name: a
// missing or null member gives the column's default through OR REPLACE, and
// is_locked 0 and the default font.
const sqlText = (text: string) => `'${text.replace(/'/g, "''")}'`;
const member = (name: string) => `json_extract(entry, '$.${name}')`;
const ENTRY_VALUES = IMPORT_COLUMN_NAMES.map((name) => {
  if (name === 'is_locked') return `coalesce(${member(name)}, 0)`;
  if (name === 'font_family') return `coalesce(${member(name)}, ${sqlText(COLUMN_DEFAULT_FONT_FAMILY)})`;
  return member(name);
});

const RESTORE_NOTES = [
  'INSERT OR REPLACE INTO notes',
  IMPORT_COLUMNS,
  `SELECT ${ENTRY_VALUES.join(', ')}`,
  'FROM (SELECT value AS entry FROM json_each(?1) ORDER BY key)',
].join('\n');

// A merge takes the file's entries from import_entries, a table of this
// connection alone that holds each entry's place in the list (n), the values
// of its columns as they would be written, and the times and the content as
// the row would store them.
const DROP_IMPORT_ENTRIES = 'DROP TABLE IF EXISTS temp.import_entries';
const IMPORT_ENTRIES = [
  DROP_IMPORT_ENTRIES,
  [
    'CREATE TEMP TABLE import_entries AS SELECT key AS n,',
    `  ${ENTRY_VALUES.map((value, i) => `${value} AS ${IMPORT_COLUMN_NAMES[i]}`).join(', ')},`,
    `  coalesce(${member('create_time')}, 0) AS created, coalesce(${member('update_time')}, 0) AS updated,`,
    `  coalesce(${member('content')}, '') AS stored_content`,
    'FROM (SELECT key, value AS entry FROM json_each(?1))',
  ].join('\n'),
  'CREATE INDEX temp.import_entries_n ON import_entries (n)',
];

// A merge never takes a note from the user. A note is known by its id and
// create_time: the entry of a note the database holds replaces it only when it
// was updated later. An entry whose id another note holds is added with a new
// id, and any entry is skipped when a row with its create_time, update_time and
// content is there already (the copy an earlier merge of the file added), so
// merging one file twice writes nothing the second time. OR REPLACE only
// replaces the row of the same note, and gives a missing member its column's
// default. The times and the content are compared as the row would store them.
// The statement runs once for each entry, in file order (?1 its place).
//
// Rows are found by their times through merge_twins, a table of this
// connection alone that lists (id, create_time, update_time) of every row the
// merge starts with or writes, indexed by the times; a listed row counts only
// while the id still holds it as it was listed. Every decision is taken
// inside the merge's own transaction, against the rows as they are then.
const MERGE_NOTE = [
  'INSERT OR REPLACE INTO notes',
  IMPORT_COLUMNS,
  'SELECT CASE WHEN EXISTS (SELECT 1 FROM notes WHERE id = e.id AND create_time <> e.created) THEN NULL ELSE e.id END,',
  `  ${IMPORT_COLUMN_NAMES.slice(1).map((name) => `e.${name}`).join(', ')}`,
  'FROM temp.import_entries AS e WHERE e.n = ?1 AND (',
  '  EXISTS (SELECT 1 FROM notes WHERE id = e.id AND create_time = e.created AND update_time < e.updated)',
  '  OR (NOT EXISTS (SELECT 1 FROM notes WHERE id = e.id AND create_time = e.created)',
  '    AND NOT EXISTS (SELECT 1 FROM temp.merge_twins AS twin JOIN notes AS held ON held.id = twin.id',
  '      WHERE twin.create_time = e.created AND twin.update_time = e.updated',
  '        AND held.create_time = twin.create_time AND held.update_time = twin.update_time AND held.content = e.stored_content)))',
].join('\n');

const DROP_MERGE_TWINS = [
  'DROP TRIGGER IF EXISTS temp.merge_twins_listed',
  'DROP TABLE IF EXISTS temp.merge_twins',
];
const MERGE_TWINS = [
  ...DROP_MERGE_TWINS,
  'CREATE TEMP TABLE merge_twins AS SELECT id, create_time, update_time FROM notes',
  'CREATE INDEX temp.merge_twins_times ON merge_twins (create_time, update_time)',
  'CREATE TEMP TRIGGER merge_twins_listed AFTER INSERT ON main.notes BEGIN '
    + 'INSERT INTO merge_twins VALUES (NEW.id, NEW.create_time, NEW.update_time); END',
];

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

// A large file is long work for the page: between its steps the page answers
// what the user does meanwhile.
const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** A restore refused because the file holds one note id more than once: no backup this program wrote. */
export class RepeatedIdError extends Error {
  constructor(readonly id: number) {
    super(`the file holds note id ${id} more than once`);
    this.name = 'RepeatedIdError';
  }
}

function firstRepeatedId(entries: readonly BackupEntry[]): number | null {
  const seen = new Set<unknown>();
  for (const { id } of entries) {
    if (id == null) continue;
    if (seen.has(id)) return id as number;
    seen.add(id);
  }
  return null;
}

/**
 * Asks the host for a backup file and writes its notes: merge false replaces
 * every row, trash included; merge true adds and updates notes as MERGE_NOTE
 * says and removes none. The file is checked whole first and written in one
 * transaction, so a refused file or a failed write changes nothing. A restore
 * refuses a file that holds one id twice (RepeatedIdError); a merge takes its
 * entries one after another by its own rules. Answers how many entries were
 * written (a merge: how many notes it added or updated); 0 when the dialog
 * was cancelled.
 */
export async function importNotes(merge: boolean, reload: () => Promise<void>): Promise<number> {
  const answer = await invoke<string>('import_notes');
  // Some editors save UTF-8 with a byte-order mark; it is no part of the JSON.
  const text = answer && answer.startsWith('\uFEFF') ? answer.slice(1) : answer;
  if (!text) return 0;
  await nextTask();
  const entries = readBackupEntries(text);
  const repeated = merge ? null : firstRepeatedId(entries);
  if (repeated !== null) throw new RepeatedIdError(repeated);
  await nextTask();
  const checked = JSON.stringify(entries);
  await nextTask();
  const places = entries.map((_, place) => [place]);
  const statements: SqlStatement[] = merge
    ? [
        // only the statement that reads the file is given its text
        ...[...IMPORT_ENTRIES, ...MERGE_TWINS].map((query) => ({ query, values: query.includes('?1') ? [checked] : [] })),
        { query: MERGE_NOTE, rows: places },
        ...[...DROP_MERGE_TWINS, DROP_IMPORT_ENTRIES].map((query) => ({ query, values: [] })),
      ]
    : [{ query: 'DELETE FROM notes', values: [] }, { query: RESTORE_NOTES, values: [checked] }];
  const affected = await execBatch(statements);
  await reload();
  // The DELETE of a restore counts the rows it removed.
  return merge ? affected : entries.length;
}

// The plain-text export of one note and the JSON backup of every row.
import { COLUMN_DEFAULT_FONT_FAMILY } from './constants';
import { execSql, sql } from './db';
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
const IMPORT_NOTE = [
  'INSERT OR REPLACE INTO notes',
  '(id, content, bg_color, font_size, font_color, is_top, is_locked, is_delete, pos_x, pos_y, width, height, mode, create_time, update_time, font_family)',
  'VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)',
].join('\n');

const PLAIN_MEMBERS = [
  'id', 'content', 'bg_color', 'font_size', 'font_color', 'is_top',
] as const;
const LATER_MEMBERS = [
  'is_delete', 'pos_x', 'pos_y', 'width', 'height', 'mode', 'create_time', 'update_time',
] as const;

function importParams(element: unknown): SqlValue[] {
  // A null element throws here and is skipped; a number or a text has no members.
  const entry = (element as Record<string, unknown> | null)!;
  const member = (name: string): SqlValue => (entry[name] ?? null) as SqlValue;
  return [
    ...PLAIN_MEMBERS.map(member),
    entry.is_locked == null ? 0 : member('is_locked'),
    ...LATER_MEMBERS.map(member),
    entry.font_family == null ? COLUMN_DEFAULT_FONT_FAMILY : member('font_family'),
  ];
}

/**
 * Asks the host for a backup file and writes its notes: merge false empties
 * the table first. Answers how many entries were written.
 */
export async function importNotes(merge: boolean, reload: () => Promise<void>): Promise<number> {
  const answer = await invoke<string>('import_notes');
  // Some editors save UTF-8 with a byte-order mark; it is no part of the JSON.
  const text = answer && answer.startsWith('\uFEFF') ? answer.slice(1) : answer;
  if (!text || !text.trim()) return 0;
  const notes = (JSON.parse(text) as { notes?: unknown }).notes;
  if (!Array.isArray(notes)) return 0;

  if (!merge) await execSql('DELETE FROM notes');
  let count = 0;
  for (const element of notes) {
    try {
      await execSql(IMPORT_NOTE, importParams(element));
      count += 1;
    } catch (e) {
      console.error('导入便签失败:', e);
    }
  }
  await reload();
  return count;
}

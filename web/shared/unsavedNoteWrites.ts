// What a note window could not write before the program or its window ended,
// as the host keeps it: the note, the patch no completed write held, and the
// moment it was handed over. The next start writes each into notes.db unless
// the note was written later than that moment (by a write that did land
// after all, or an edit made since), so nothing newer is ever overwritten.
import type { SqlStatement } from './db';
import type { SqlValue } from './host';
import { NOTE_PATCH_COLUMNS, type NotePatch } from './types';

export interface UnsavedNoteWrite {
  note: number;
  patch: NotePatch;
  /** Milliseconds since the epoch: the note's update_time once written. */
  time: number;
}

const COLUMNS: ReadonlySet<string> = new Set(NOTE_PATCH_COLUMNS);
const TEXT_COLUMNS: ReadonlySet<string> = new Set(['content', 'mode', 'bg_color', 'font_color', 'font_family']);

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The entry a note window hands over, or null when it holds nothing. */
export function unsavedNoteWrite(note: number, patch: NotePatch | null, time: number): UnsavedNoteWrite | null {
  return patch === null ? null : { note, patch, time };
}

/**
 * The entries as note writes, or the reason they are not: every entry is
 * checked before any is written, since a patch's keys become column names.
 */
export function readUnsavedNoteWrites(entries: readonly unknown[]): UnsavedNoteWrite[] | { unreadable: string } {
  const writes: UnsavedNoteWrite[] = [];
  for (const [index, entry] of entries.entries()) {
    const refuse = (why: string) => ({ unreadable: `entry ${index + 1}: ${why}` });
    if (!isRecord(entry)) return refuse('not an object');
    const { note, patch, time } = entry;
    if (typeof note !== 'number' || !Number.isSafeInteger(note) || note <= 0) return refuse('no note id');
    if (typeof time !== 'number' || !Number.isSafeInteger(time) || time < 0) return refuse('no time');
    if (!isRecord(patch) || Object.keys(patch).length === 0) return refuse('no patch');
    for (const [column, value] of Object.entries(patch)) {
      if (!COLUMNS.has(column)) return refuse(`"${column}" is not a note column`);
      const fits = TEXT_COLUMNS.has(column) ? typeof value === 'string' : typeof value === 'number' && Number.isFinite(value);
      if (!fits) return refuse(`"${column}" has a value of the wrong kind`);
    }
    writes.push({ note, patch: patch as NotePatch, time });
  }
  return writes;
}

/**
 * One statement a write, oldest first, each leaving alone a note written
 * since and one that holds the patch already (a write that landed after
 * all), so the rows they change are the notes that took something.
 */
export function unsavedWriteStatements(writes: readonly UnsavedNoteWrite[]): SqlStatement[] {
  return writes.map(({ note, patch, time }) => {
    const columns = Object.keys(patch);
    const values = columns.map((column) => patch[column as keyof NotePatch] as SqlValue);
    const assignments = columns.map((c) => `${c} = ?`).join(', ');
    const differs = columns.map((c) => `${c} IS NOT ?`).join(' OR ');
    return {
      query: `UPDATE notes SET ${assignments}, update_time = ? WHERE id = ? AND update_time <= ? AND (${differs})`,
      values: [...values, time, note, time, ...values],
    };
  });
}

// The rules behind the notes and trash lists: what a search finds, how the
// list is ordered and how a note reads in its one-line row.
import type { TextKey } from '../shared/i18n';
import type { NoteRecord } from '../shared/types';

export type SortKey = 'update_time' | 'create_time' | 'content';
export type SortDir = 'desc' | 'asc';
export type PanelTab = 'notes' | 'settings' | 'trash' | 'about';

export const SORT_OPTIONS: readonly { key: SortKey; labelKey: TextKey }[] = [
  { key: 'update_time', labelKey: 'sort.updateTime' },
  { key: 'create_time', labelKey: 'sort.createTime' },
  { key: 'content', labelKey: 'sort.content' },
];

export const PANEL_TABS: readonly PanelTab[] = ['notes', 'settings', 'trash', 'about'];

export const PREVIEW_LIMIT = 60;

// toLocaleDateString builds its formatter anew on every call; a search runs it
// twice per note and keystroke, so one formatter and the texts it made are kept.
let dateFormat: Intl.DateTimeFormat | null = null;
const dateTexts = new Map<number, string>();
const DATE_TEXTS_KEPT = 20000;

/** The date of a time stamp as the rows show it: the web view's locale, date only. */
export function localDate(ms: number): string {
  const known = dateTexts.get(ms);
  if (known !== undefined) return known;
  dateFormat ??= new Intl.DateTimeFormat(undefined, { year: 'numeric', month: 'numeric', day: 'numeric' });
  const date = new Date(ms);
  const text = Number.isNaN(date.getTime()) ? date.toLocaleDateString() : dateFormat.format(date);
  if (dateTexts.size >= DATE_TEXTS_KEPT) dateTexts.clear();
  dateTexts.set(ms, text);
  return text;
}

/**
 * The notes whose stored content, or the local date of their creation or last
 * change, contains the query, case-insensitively. The query is not trimmed.
 */
export function filterNotes<T extends Pick<NoteRecord, 'content' | 'create_time' | 'update_time'>>(
  notes: readonly T[],
  query: string,
): T[] {
  if (!query) return notes as T[];
  const needle = query.toLowerCase();
  return notes.filter(
    (note) =>
      String(note.content ?? '').toLowerCase().includes(needle) ||
      localDate(note.create_time).toLowerCase().includes(needle) ||
      localDate(note.update_time).toLowerCase().includes(needle),
  );
}

/** A sorted copy: pinned notes first in either direction, equal notes in their given order. */
export function sortNotes(notes: readonly NoteRecord[], sortKey: SortKey, sortDir: SortDir): NoteRecord[] {
  const factor = sortDir === 'desc' ? -1 : 1;
  return [...notes].sort((a, b) => {
    if (a.is_top !== b.is_top) return b.is_top > a.is_top ? 1 : -1;
    if (sortKey === 'content') return factor * String(a.content).localeCompare(String(b.content));
    return factor * (a[sortKey] - b[sortKey]);
  });
}

/** The first `limit` UTF-16 units and "…" when longer; blank text gives the empty text. */
export function truncatePreview(text: string, limit = PREVIEW_LIMIT): string {
  if (!text.trim()) return '';
  return text.length > limit ? `${text.slice(0, limit)}…` : text;
}

/** "done/total · ✓ a · ☐ b · ☐ c · +n" for checklist content, cut to `limit`. */
export function todoSummary(text: string, limit = PREVIEW_LIMIT): string {
  if (!text.trim()) return '';
  let items: unknown;
  try {
    items = JSON.parse(text);
  } catch {
    return truncatePreview(text, limit);
  }
  if (!Array.isArray(items)) return truncatePreview(text, limit);
  const entries = items.map((item) => {
    const entry = item !== null && typeof item === 'object' ? (item as { text?: unknown; done?: unknown }) : {};
    return { text: entry.text == null ? '' : String(entry.text), done: entry.done === true };
  });
  const done = entries.filter((entry) => entry.done).length;
  const shown = entries.slice(0, 3).map((entry) => `${entry.done ? '✓ ' : '☐ '}${entry.text}`);
  let summary = `${done}/${entries.length} · ${shown.join(' · ')}`;
  if (entries.length > 3) summary += ` · +${entries.length - 3}`;
  return summary.length > limit ? `${summary.slice(0, limit)}…` : summary;
}

const previews = new WeakMap<object, string>();

/** The row's text line: checklist summary or plain preview (empty for a blank note). */
export function rowPreview(note: Pick<NoteRecord, 'content' | 'mode'>): string {
  const known = previews.get(note);
  if (known !== undefined) return known;
  const content = String(note.content ?? '');
  const preview = note.mode === 'todo' ? todoSummary(content) : truncatePreview(content);
  previews.set(note, preview);
  return preview;
}

// The note window's pure rules: its id from the address, its title, the word
// count and the content conversions of a mode switch.
import type { NoteMode, NoteRecord } from '../shared/types';
import { parseTodo, stringifyTodo } from './todo';

/** The id query parameter as a positive finite number, or null. */
export function readNoteIdFromUrl(search: string): number | null {
  const raw = new URLSearchParams(search).get('id');
  if (raw === null || raw === '') return null;
  const id = Number(raw);
  return Number.isFinite(id) && id > 0 ? id : null;
}

const TITLE_CHARS = 10;

const isHighSurrogate = (unit: number) => unit >= 0xd800 && unit <= 0xdbff;

const graphemes = new Intl.Segmenter(undefined, { granularity: 'grapheme' });

/**
 * The longest start of `text` made of whole characters as a person sees them
 * (a flag, a family, a skin tone, a keycap is one) within `units` UTF-16 code
 * units. A lone first half of a surrogate pair at the cut goes too.
 */
function wholeCharactersWithin(text: string, units: number): string {
  let end = 0;
  for (const { segment } of graphemes.segment(text)) {
    if (end + segment.length > units) break;
    end += segment.length;
  }
  if (end > 0 && isHighSurrogate(text.charCodeAt(end - 1))) end -= 1;
  return text.slice(0, end);
}

/**
 * The window title: the note's first line-joined code units and the suffix,
 * cut before a character that would not fit whole.
 */
export function noteTitle(content: string, suffix: string): string {
  const text = content.replace(/\n/g, ' ').trim();
  if (text === '') return suffix;
  if (text.length <= TITLE_CHARS) return `${text} - ${suffix}`;
  return `${wholeCharactersWithin(text, TITLE_CHARS)}… - ${suffix}`;
}

export interface WordCount {
  chars: number;
  words: number;
  items: number;
}

export const NO_WORDS: WordCount = Object.freeze({ chars: 0, words: 0, items: 0 });

export function countWords(content: string, mode: string): WordCount {
  if (mode === 'todo') {
    let parsed: unknown;
    try {
      parsed = JSON.parse(content);
    } catch {
      return { ...NO_WORDS };
    }
    if (!Array.isArray(parsed)) return { ...NO_WORDS };
    let chars = 0;
    for (const item of parsed) {
      const text = (item as { text?: unknown } | null)?.text;
      if (typeof text === 'string') chars += text.length;
    }
    return { chars, words: 0, items: parsed.length };
  }
  const trimmed = content.trim();
  return { chars: content.length, words: trimmed === '' ? 0 : trimmed.split(/\s+/).length, items: 0 };
}

/** The content a note gets when it switches to `target` from `source`. */
export function convertContent(source: string, target: NoteMode): string {
  if (source.trim() === '') return source;
  if (target === 'todo') {
    const items = source
      .split('\n')
      .map((line) => line.trim())
      .filter((line) => line !== '')
      .map((text) => ({ text, done: false }));
    return stringifyTodo(items);
  }
  if (!isJsonArray(source)) return source;
  return parseTodo(source)
    .map((item) => (item.done ? `✓ ${item.text}` : item.text))
    .join('\n');
}

function isJsonArray(text: string): boolean {
  try {
    return Array.isArray(JSON.parse(text));
  } catch {
    return false;
  }
}

/** Whether two records hold the same note: every column but the update time. */
export function sameNote(a: NoteRecord, b: NoteRecord): boolean {
  const keys = new Set([...Object.keys(a), ...Object.keys(b)]);
  keys.delete('update_time');
  for (const key of keys) {
    if (a[key as keyof NoteRecord] !== b[key as keyof NoteRecord]) return false;
  }
  return true;
}

export function sameGeometry(a: NoteRecord, b: NoteRecord): boolean {
  return a.pos_x === b.pos_x && a.pos_y === b.pos_y && a.width === b.width && a.height === b.height;
}

// What a failed database statement means to the user. The bridge answers
// SQLite's own English message; the common ones have a text of their own in
// each language, any other is shown as it came.
import type { TextKey, Translate } from './i18n';
import { NOTE_GONE } from './types';

const CAUSES: readonly (readonly [RegExp, TextKey])[] = [
  [/replaced by another file/i, 'dbError.replaced'],
  [/readonly database|read-only/i, 'dbError.readOnly'],
  [/database is locked|database is busy|table is locked/i, 'dbError.locked'],
  [/disk is full/i, 'dbError.full'],
  [/file is not a database|disk image is malformed/i, 'dbError.notDatabase'],
  [/unable to open database file|cannot open database/i, 'dbError.cannotOpen'],
  [/disk I\/O error/i, 'dbError.io'],
  [/removed while the program ran/i, 'dbError.removed'],
  [new RegExp(`^${NOTE_GONE}`), 'dbError.noteGone'],
];

/** The failure as text: a bridge error is its text, a script error its message. */
export function failureText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** The interface text key of a known cause, or null. */
export function causeKey(error: unknown): TextKey | null {
  const text = failureText(error);
  return CAUSES.find(([pattern]) => pattern.test(text))?.[1] ?? null;
}

/** The cause in the chosen language. */
export function describeCause(error: unknown, t: Translate): string {
  const key = causeKey(error);
  return key ? t(key) : failureText(error);
}

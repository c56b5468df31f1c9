// Records and payloads that every page shares.

export type NoteMode = 'normal' | 'todo';

/** One row of table notes, keyed by column name. Flags hold 0 or 1. */
export interface NoteRecord {
  id: number;
  content: string;
  bg_color: string;
  font_size: number;
  font_color: string;
  is_top: number;
  is_locked: number;
  is_delete: number;
  pos_x: number;
  pos_y: number;
  width: number;
  height: number;
  mode: NoteMode;
  create_time: number;
  update_time: number;
  font_family: string;
}

/**
 * The columns a page may change through updateNote. The keys of a patch are
 * written into the UPDATE statement as column names, so this list is also the
 * set of names the store lets through.
 */
export const NOTE_PATCH_COLUMNS = [
  'content',
  'mode',
  'bg_color',
  'font_size',
  'font_color',
  'font_family',
  'is_top',
  'is_locked',
  'pos_x',
  'pos_y',
  'width',
  'height',
] as const;

export type NotePatchColumn = (typeof NOTE_PATCH_COLUMNS)[number];

export type NotePatch = Partial<Pick<NoteRecord, NotePatchColumn>>;

/** One checklist entry; a todo note's content is the JSON array of them. */
export interface TodoItem {
  text: string;
  done: boolean;
}

/** Payload of "note-updated". */
export interface NoteUpdatedPayload {
  id: number;
  patch: NotePatch & { update_time: number };
}

/** Payload of "note-deleted" and "note-restored". */
export interface NoteIdPayload {
  id: number;
}

/**
 * Sent by the page that restored or merged a backup, once the database holds
 * it: every note window reads its note again. No payload.
 */
export const NOTES_IMPORTED = 'notes-imported';

/** The failure of a write that found no row for its note, followed by the id. */
export const NOTE_GONE = 'no such note:';

/** A note window's write failed: sent once per failure episode, with the failure's text. */
export const NOTE_SAVE_FAILED = 'note-save-failed';

/** A note window whose writes had failed has written everything since; payload {id}. */
export const NOTE_SAVE_RECOVERED = 'note-save-recovered';

/** Payload of "note-save-failed". */
export interface NoteSaveFailedPayload {
  id: number;
  error: string;
}

/** Payload of a note window's "new-note". */
export interface NewNoteHint {
  pos_x: number;
  pos_y: number;
}

export interface SettingsRecord {
  autoDeleteDays: number;
  placeholder: string;
  noteOpacity: number;
  openNoteIds: number[];
  darkMode: boolean | null;
  language: string;
  enableCelebration: boolean;
  autoStart: boolean;
  minimizeToTray: boolean;
  showWordCount: boolean;
  showPanelOnStart: boolean;
}

/** The JSON backup file. */
export interface BackupFile {
  version: 1;
  exportedAt: number;
  notes: NoteRecord[];
}

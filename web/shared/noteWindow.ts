// Opening a note's window: the request every caller of create_note_window sends.
import { invoke } from './host';
import type { NoteRecord } from './types';

export type NoteWindowRequest = {
  noteId: number;
  x: number;
  y: number;
  w: number;
  h: number;
  bgColor: string;
  isTop: boolean;
};

export function noteWindowRequest(note: NoteRecord): NoteWindowRequest {
  return {
    noteId: note.id,
    x: note.pos_x,
    y: note.pos_y,
    w: note.width,
    h: note.height,
    bgColor: note.bg_color,
    isTop: note.is_top === 1,
  };
}

export function openNoteWindow(note: NoteRecord): Promise<unknown> {
  return invoke('create_note_window', noteWindowRequest(note));
}

export function closeNoteWindow(noteId: number): Promise<unknown> {
  return invoke('close_note_window', { noteId });
}

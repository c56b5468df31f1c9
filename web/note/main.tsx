import { render } from 'preact';
import { currentWindow } from '../shared/host';
import { useNoteStore } from '../shared/noteStore';
import { NoteWindow } from './NoteWindow';
import { readNoteIdFromUrl } from './noteRules';
import { writeStylesAsAttributes } from '../shared/styleAttribute';
import './note.css';

writeStylesAsAttributes();

// The store list is filled before the first drawing where the database allows.
void useNoteStore
  .getState()
  .ensureDb()
  .catch(() => undefined)
  .then(() => {
    render(<NoteWindow noteId={readNoteIdFromUrl(window.location.search)} />, document.getElementById('root')!);
    // The window comes onto the screen once this first drawing is painted.
    void currentWindow().show().catch(() => undefined);
  });

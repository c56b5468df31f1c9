import { render } from 'preact';
import { currentWindow } from '../shared/host';
import { useNoteStore } from '../shared/noteStore';
import { writeStylesAsAttributes } from '../shared/styleAttribute';
import { detached } from './detached';
import { NoteWindow } from './NoteWindow';
import { readNoteIdFromUrl } from './noteRules';
import './note.css';

// Before the first drawing, so that no element is ever styled through element.style.
writeStylesAsAttributes();

// The store list is filled before the first drawing where the database allows.
void useNoteStore
  .getState()
  .ensureDb()
  .catch(() => undefined)
  .then(() => {
    render(<NoteWindow noteId={readNoteIdFromUrl(window.location.search)} />, document.getElementById('root')!);
    // The window comes onto the screen once this first drawing is painted.
    detached(currentWindow().show());
  });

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

const noteId = readNoteIdFromUrl(window.location.search);

// The window's note is in the store before the first drawing where the
// database allows; the page reads no other note. A window without a valid id
// reads nothing: it closes.
void (noteId === null ? Promise.resolve() : useNoteStore.getState().ensureDb(noteId))
  .catch(() => undefined)
  .then(() => {
    render(<NoteWindow noteId={noteId} />, document.getElementById('root')!);
    // The window comes onto the screen once this first drawing is painted.
    detached(currentWindow().show());
  });

import { currentLabel } from '../shared/host';
import './note.css';

// The page of one note window; it shows the note whose id the query names.
export function NoteApp() {
  let label = '';
  try { label = currentLabel(); } catch { /* opened outside the host */ }
  return <div class="note" data-drag-region data-label={label} />;
}

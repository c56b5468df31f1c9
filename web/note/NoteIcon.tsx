// An icon of a note window: a span masked with the icon's shape (noteIcons.css)
// and filled with the text colour, as lucide's SVG strokes take it. Many note
// windows stay open at once, and an SVG element in each of them costs its
// page script wrappers and a render tree of its own; the masks are decoded
// once for all windows. The panel, a single window, keeps lucide's components.
import type { NoteIconName } from './noteIconNames';
import './noteIcons.css';

export function NoteIcon({ name, size }: { name: NoteIconName; size: number }) {
  return <span class={`note-icon note-icon-${name}`} aria-hidden="true" style={{ width: `${size}px`, height: `${size}px` }} />;
}

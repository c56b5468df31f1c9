// An icon of a note window: lucide's shape, written into the page as markup.
// Many note windows stay open at once, and a lucide component gives each of
// them script objects for every SVG element and the SVG prototypes behind
// them; markup the page only parses gives it the same drawing without them.
// The panel, a single window, keeps lucide's components.
import type { NoteIconName } from './noteIconNames';
import { NOTE_ICON_ATTRIBUTES, NOTE_ICON_SHAPES } from './noteIconShapes';

export function NoteIcon({ name, size }: { name: NoteIconName; size: number }) {
  const svg = `<svg width="${size}" height="${size}" ${NOTE_ICON_ATTRIBUTES}>${NOTE_ICON_SHAPES[name]}</svg>`;
  return <span class="note-icon" aria-hidden="true" dangerouslySetInnerHTML={{ __html: svg }} />;
}

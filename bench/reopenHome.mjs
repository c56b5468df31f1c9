// A home folder whose notes.db holds 20 notes, all (or the first few) listed
// as open, so that a start reopens their windows. The notes lie in a grid,
// none covering another, each on a card of one colour with a line of text,
// so that the screen shows when every one is drawn.
import { startApp } from '../e2e/support.mjs';
import { homeWithNotes, waitForPanel } from '../e2e/panelSupport.mjs';

export const REOPEN_COLOUR = '#bfdbfe';
export const REOPEN_COUNT = 20;

/** Where note i (0-based) of the grid lies, in logical pixels. */
export function gridPlace(i) {
  return { pos_x: 10 + (i % 5) * 252, pos_y: 10 + Math.floor(i / 5) * 195, width: 240, height: 180 };
}

/** The rectangle of note i's body (below its title bar, clear of its edges). */
export function bodyRect(i) {
  const p = gridPlace(i);
  return `${p.pos_x + 12},${p.pos_y + 32},${p.width - 24},${p.height - 60}`;
}

/**
 * The home; `open` of its notes (the first ones) are listed as open. With
 * `total` above 20, as many live notes in all, and with `bytes`, each note's
 * text is made that long (its first line still the one to draw).
 */
export async function reopenHome(open = REOPEN_COUNT, { total = REOPEN_COUNT, bytes = 0 } = {}) {
  const filler = (text) => (bytes > text.length ? `${text}\n${'lorem ipsum dolor sit amet '.repeat(Math.ceil(bytes / 27))}`.slice(0, bytes) : text);
  const notes = Array.from({ length: Math.max(total, REOPEN_COUNT) }, (_, i) => (i < REOPEN_COUNT
    ? { content: filler(`reopened note ${i + 1}: a line of text to draw`), bg_color: REOPEN_COLOUR, ...gridPlace(i) }
    : { content: filler(`note ${i + 1}`) }));
  const home = homeWithNotes(notes);
  const app = await startApp({ home });
  try {
    await waitForPanel(app);
    const ids = notes.map((_, i) => i + 1).slice(0, open);
    await app.driver.executeScript(`localStorage.setItem('varu-notes-settings', JSON.stringify({ openNoteIds: ${JSON.stringify(ids)} }))`);
  } finally {
    await app.stop({ keepHome: true });
  }
  return home;
}

if (import.meta.url === `file://${process.argv[1]}`) console.log(await reopenHome());

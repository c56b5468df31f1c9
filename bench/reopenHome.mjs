// A home folder whose notes.db holds 20 notes, all (or the first few) listed
// as open, so that a start reopens their windows. The notes lie in a grid,
// none covering another, each on a card of one colour with a line of text,
// so that the screen shows when every one is drawn.
import { startApp } from '../e2e/support.mjs';
import { homeWithNotes, waitForPanel } from '../e2e/panelSupport.mjs';
import { fillerNotes, fillerSetting, fillerText } from './fillerNotes.mjs';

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

/** The text of reopened note i: its line, then filler up to `bytes` when that is longer. */
export function reopenText(i, bytes = 0) {
  const line = `reopened note ${i + 1}: a line of text to draw`;
  return bytes > line.length ? `${line}\n${fillerText(i, bytes - line.length - 1)}` : line;
}

/**
 * The home; `open` of its notes (the first ones) are listed as open. With
 * `filler` ({count, bytes}; by default VARU_BENCH_NOTES and VARU_BENCH_NOTE_BYTES)
 * that many more live notes wait in the database, and the reopened notes hold
 * as much text each.
 */
export async function reopenHome(open = REOPEN_COUNT, filler = fillerSetting()) {
  const bytes = filler.count > 0 ? filler.bytes : 0;
  const notes = Array.from({ length: REOPEN_COUNT }, (_, i) => ({
    content: reopenText(i, bytes),
    bg_color: REOPEN_COLOUR,
    ...gridPlace(i),
  }));
  const home = homeWithNotes([...notes, ...fillerNotes(filler.count, filler.bytes, REOPEN_COUNT + 1)]);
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

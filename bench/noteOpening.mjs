// Opening one note window, timed from create_note_window to its text on the
// screen (read from the display's pixels), and the same opening by WebKitGTK
// alone (bench_floor_note) as its floor.
import { inPage, sleep } from '../e2e/support.mjs';
import { startFloorNote } from './floorNote.mjs';
import { median } from './processStats.mjs';
import { watchScreen } from './screenWatch.mjs';

// The measured notes' card colours, one a round: none of the other windows
// (nor the one of the round before, which may still be closing) has it, so
// the screen shows when this one is drawn.
export const MEASURED_COLOURS = ['#bfdbfe', '#bbf7d0', '#fecaca', '#e9d5ff', '#fed7aa', '#a5f3fc', '#fbcfe8'];
export const measured = (round) => MEASURED_COLOURS[round % MEASURED_COLOURS.length];
export const place = (id) => ({ x: 20 + (id % 30) * 12, y: 20 + (id % 30) * 10, w: 260, h: 220 });
const body = ({ x, y, w, h }) => `${x + 12},${y + 32},${w - 24},${h - 60}`;

/**
 * Opens note `id` from the panel and answers, in ms from the command, when
 * its text was on the screen (read from the display's pixels) and when the
 * page itself says it first painted.
 */
export async function timeOpening(app, id, colour) {
  await app.switchToPanel();
  const watch = await watchScreen(app.display, colour, [body(place(id))], 15000);
  const { x, y, w, h } = place(id);
  const started = await inPage(app.driver, `async (ipc, args) => {
    const t0 = performance.timeOrigin + performance.now();
    await ipc.invoke('create_note_window', args);
    return t0;
  }`, { noteId: id, x, y, w, h, bgColor: colour, isTop: false });
  if (started.err) throw new Error(started.err);
  const seen = await watch.finished;
  if (seen.done === null) throw new Error(`note ${id} never showed its text on the screen`);
  await app.switchToNote(id);
  const painted = await app.driver.executeScript(`
    const paint = performance.getEntriesByName('first-contentful-paint')[0];
    return paint ? performance.timeOrigin + paint.startTime : null;`);
  return { screen: seen.text.get(0) - started.ok, page: painted === null ? NaN : painted - started.ok, blank: seen.blank.size };
}

/**
 * The floor: WebKitGTK alone opening a window related to a first one with
 * the same text on the same card, timed on the screen the same way.
 */
export async function floorOpenings(others, rounds) {
  const floor = await startFloorNote();
  try {
    for (let id = 1; id <= others; id++) {
      const p = place(id);
      floor.send(`open ${p.x} ${p.y} ${p.w} ${p.h} fef08a note ${id}`);
      await sleep(100);
    }
    await sleep(1000);
    const times = [];
    for (let round = 0; round < rounds; round++) {
      const p = place(1000 + round);
      const watch = await watchScreen(floor.display, measured(round), [body(p)], 15000);
      const t0 = Date.now();
      floor.send(`open ${p.x} ${p.y} ${p.w} ${p.h} ${measured(round).slice(1)} opening round ${round}: a line of text to draw`);
      const seen = await watch.finished;
      times.push(seen.done === null ? Infinity : seen.text.get(0) - t0);
      floor.send('close');
      await sleep(300);
    }
    return median(times);
  } finally {
    await floor.stop();
  }
}


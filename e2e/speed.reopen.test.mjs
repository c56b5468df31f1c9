// Twenty note windows open at the end of one run come back at the next start,
// each at its stored position and size and showing its own note on the screen,
// and none shows a black, blank or half-drawn window on the way.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { startApp } from './support.mjs';
import { homeWithNotes, until_, waitForPanel } from './panelSupport.mjs';
import { watchScreen } from '../bench/screenWatch.mjs';
import { REOPEN_COLOUR as CARD, REOPEN_COUNT as COUNT, gridPlace as place } from '../bench/reopenHome.mjs';

// The part of note i's window below its title bar, clear of its edges.
const body = (i) => {
  const p = place(i);
  return { x: p.pos_x + 12, y: p.pos_y + 32, width: p.width - 24, height: p.height - 60 };
};
const overlap = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

/** The share of dark (text) pixels in a rectangle of the screen, and the colour of its top-left pixel. */
async function screenRegion(app, x, y, w, h) {
  const file = join(app.home, 'region.rgb');
  await app.xrun('import', ['-window', 'root', '-crop', `${w}x${h}+${x}+${y}`, '+repage', '-depth', '8', `rgb:${file}`]);
  const bytes = readFileSync(file);
  let dark = 0;
  for (let i = 0; i + 2 < bytes.length; i += 3) if (bytes[i] + bytes[i + 1] + bytes[i + 2] < 330) dark++;
  const colour = `#${[...bytes.subarray(0, 3)].map((b) => b.toString(16).padStart(2, '0')).join('')}`;
  return { ink: dark / (bytes.length / 3), colour };
}

describe('reopening twenty notes', () => {
  test('a restart brings back all twenty windows, each where it was and showing its note', async () => {
    const notes = Array.from({ length: COUNT }, (_, i) => ({
      content: `note ${i + 1} of twenty, reopened`,
      bg_color: CARD,
      ...place(i),
    }));
    const home = homeWithNotes(notes);
    let app = await startApp({ home });
    try {
      await waitForPanel(app);
      // The open-note list as twenty windows leave it.
      await app.driver.executeScript(
        `localStorage.setItem('varu-notes-settings', JSON.stringify({ openNoteIds: ${JSON.stringify(notes.map((_, i) => i + 1))} }))`);
    } finally {
      await app.stop({ keepHome: true });
    }

    let watch;
    app = await startApp({
      home,
      beforeStart: async (display) => {
        const rects = notes.map((_, i) => body(i)).map((r) => `${r.x},${r.y},${r.width},${r.height}`);
        watch = await watchScreen(display, CARD, rects, 60000);
      },
    });
    try {
      await waitForPanel(app);
      const windows = await until_(async () => {
        const mapped = (await app.windows()).filter((w) => w.mapped && w.title !== 'Varu Notes');
        return mapped.length === COUNT ? mapped : null;
      }, 'twenty note windows on the screen', 60000);

      for (let i = 0; i < COUNT; i++) {
        const p = place(i);
        const win = windows.find((w) => w.x === p.pos_x && w.y === p.pos_y);
        assert.ok(win, `note ${i + 1} has a window at ${p.pos_x}, ${p.pos_y}`);
        assert.equal(win.width, p.width, `note ${i + 1}'s width`);
        assert.equal(win.height, p.height, `note ${i + 1}'s height`);
      }
      // Each window's body shows its card with text on it: checked on the
      // screen, as the user sees it.
      for (let i = 0; i < COUNT; i++) {
        const p = place(i);
        const region = await until_(async () => {
          const r = await screenRegion(app, p.pos_x + 12, p.pos_y + 32, p.width - 24, 40);
          return r.colour === CARD && r.ink > 0.02 ? r : null;
        }, `note ${i + 1}'s text on the screen`);
        assert.ok(region.ink < 0.5, `note ${i + 1} shows text, not a dark window`);
      }
      // ...and each page holds its own note.
      const shown = new Map();
      for (const handle of await app.driver.getAllWindowHandles()) {
        await app.driver.switchTo().window(handle);
        const match = /note\.html\?id=(\d+)/.exec(await app.driver.getCurrentUrl());
        if (!match) continue;
        shown.set(Number(match[1]), await app.driver.executeScript(
          `return document.querySelector('textarea.note-body')?.value ?? null`));
      }
      assert.deepEqual([...shown.keys()].sort((a, b) => a - b), notes.map((_, i) => i + 1));
      for (const [id, text] of shown) assert.equal(text, notes[id - 1].content);

      // What each note's place on the screen looked like until its text was
      // there: the desktop (nothing yet), or the panel where it lies beneath
      // the note; never a black or white window, nor the card without text.
      const seen = await watch.finished;
      assert.notEqual(seen.done, null, 'the watcher saw every note with its text');
      const panel = (await app.windows()).find((w) => w.title === 'Varu Notes');
      for (let i = 0; i < COUNT; i++) {
        const shownAt = seen.text.get(i);
        const before = (seen.looks.get(i) ?? []).filter(([ms]) => ms < shownAt).map(([, look]) => look);
        const allowed = panel && overlap(body(i), panel) ? ['desktop', 'white', 'other'] : ['desktop'];
        assert.deepEqual(before.filter((look) => !allowed.includes(look)), [],
          `note ${i + 1}'s place looked ${before.join(', ')} before its text`);
      }
    } finally {
      watch?.stop();
      await app.stop();
    }
  });
});

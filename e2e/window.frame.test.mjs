// A note window on a composited screen draws its card's frame around an
// opaque page: what the screen shows of the page must be what the page draws,
// scrolled menus and compositors coming and going included, and the frame must
// look as the card's rules say. Read from the screen's pixels, beside the
// page's own picture of itself, and from notes.db.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, test } from 'node:test';
import { eventually, sleep, startApp } from './support.mjs';
import { clickAt, noteRow, openMenu, openNote, pixel, setSettings } from './noteSupport.mjs';
import {
  COMPOSITORS, mismatch, pageComposited, pagePicture, rectOf, screenPicture, startCompositor, viewInset,
} from './frameSupport.mjs';

// A channel may be off by this much between the screen and the page's own
// picture (the compositor's and the snapshot's rounding), and this share of
// a region's pixels may be off by more (the antialiased rounded corners).
const TOLERANCE = 6;
const OFF_SHARE = 0.01;

let app, compositor;
afterEach(async () => {
  compositor?.kill();
  compositor = undefined;
  await app?.stop();
  app = undefined;
});

/** What the screen shows of a region of the view against the page's own picture of it. */
async function screenAgainstPage(win, inset, r) {
  const [screen, page] = [await screenPicture(app, win.x + inset + r.x, win.y + inset + r.y, r.w, r.h),
    await pagePicture(app, r.x, r.y, r.w, r.h)];
  return mismatch(screen, page, TOLERANCE);
}

/**
 * The carets in a picture of a note's text (columns with a dark run taller
 * than any letter) and where its last line of text ends (bottom row and
 * rightmost pixel of the text in the lowest band of rows holding text).
 */
function caretsAndText({ w, h, data }) {
  const dark = (x, y) => data[(y * w + x) * 3] + data[(y * w + x) * 3 + 1] + data[(y * w + x) * 3 + 2] < 330;
  const CARET_RUN = 15;
  const carets = [];
  const caretColumn = new Set();
  for (let x = 0; x < w; x++) {
    let run = 0;
    for (let y = 0; y < h; y++) {
      run = dark(x, y) ? run + 1 : 0;
      if (run === CARET_RUN) {
        let bottom = y;
        while (bottom + 1 < h && dark(x, bottom + 1)) bottom++;
        const last = carets.at(-1);
        if (last && x - last.x <= 2) last.x = x;
        else carets.push({ x, top: y - CARET_RUN + 1, bottom });
        caretColumn.add(x);
        break;
      }
    }
  }
  let bottom = -1;
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) if (!caretColumn.has(x) && dark(x, y)) bottom = y;
  }
  let top = bottom;
  while (top > 0 && [...Array(w).keys()].some((x) => !caretColumn.has(x) && dark(x, top - 1))) top--;
  let right = -1;
  for (let y = top; y <= bottom; y++) for (let x = 0; x < w; x++) if (!caretColumn.has(x) && dark(x, y)) right = Math.max(right, x);
  return { carets, lastLine: { top, bottom, right } };
}

const scrolledToEnd = () => app.driver.executeScript(
  'const m = document.querySelector(".context-menu"); return !!m && m.scrollHeight > m.clientHeight && m.scrollTop + m.clientHeight >= m.scrollHeight - 1');

describe('a note window\'s frame on a composited screen', () => {
  for (const comp of COMPOSITORS) {
    for (const [how, entry] of [['wheel', '克隆便签'], ['scrollbar', '删除便签']]) {
      test(`${comp.name}: the note menu scrolled to its end by ${how} shows the entries a click there runs`, async () => {
        app = await startApp();
        compositor = startCompositor(app, comp);
        // How the entry looks under the pointer, from a note tall enough for its menu not to scroll.
        const tall = await openNote(app, { id: 2, x: 760, y: 40, w: 300, h: 560 });
        assert.ok(await pageComposited(app, true));
        await sleep(600);
        const tallInset = await viewInset(app, tall);
        await openMenu(app, tall, 40, 60);
        await sleep(400);
        const shown = await rectOf(app, '.context-menu-item', entry);
        await app.x('mousemove', tall.x + tallInset + shown.x + 30, tall.y + tallInset + shown.y + shown.h / 2);
        await sleep(400);
        const row = { w: shown.w - 10, h: shown.h };
        const expected = await screenPicture(app, tall.x + tallInset + shown.x, tall.y + tallInset + shown.y, row.w, row.h);
        await clickAt(app, tall.x + 250, tall.y + 500);
        assert.ok(await eventually(() => app.driver.executeScript('return document.querySelector(".context-menu") === null'), 3000));

        const win = await openNote(app, { id: 1, x: 300, y: 200, w: 260, h: 220, content: 'a note to act on' });
        await sleep(600);
        const inset = await viewInset(app, win);
        await openMenu(app, win, 40, 50);
        await sleep(400);
        const menu = await rectOf(app, '.context-menu');
        if (how === 'wheel') {
          await app.x('mousemove', win.x + inset + menu.x + menu.w / 2, win.y + inset + menu.y + menu.h / 2);
          for (let i = 0; i < 12 && !(await scrolledToEnd()); i++) {
            await app.x('click', 5);
            await sleep(80);
          }
        } else {
          // the thumb, at the top of the 4 px scrollbar inside the border, dragged to the bottom
          const x = win.x + inset + menu.x + menu.w - 3;
          const top = win.y + inset + menu.y + 6;
          await app.x('mousemove', x, top);
          await sleep(100);
          await app.x('mousedown', 1);
          for (let y = top; y <= top + menu.h; y += 10) {
            await app.x('mousemove', x, y);
            await sleep(30);
          }
          await app.x('mouseup', 1);
        }
        assert.ok(await eventually(scrolledToEnd, 3000), 'the menu is at its end');
        await sleep(500);
        const target = await rectOf(app, '.context-menu-item', entry);
        assert.ok(target.y >= menu.y && target.y + target.h <= menu.y + menu.h, `${entry} is in view after the scroll`);
        // the pointer over the entry, as a person about to click it
        await app.x('mousemove', win.x + inset + target.x + 30, win.y + inset + target.y + target.h / 2);
        await sleep(500);
        const seen = await screenPicture(app, win.x + inset + target.x, win.y + inset + target.y, row.w, row.h);
        const off = mismatch(seen, expected, TOLERANCE);
        assert.ok(off <= OFF_SHARE, `the screen shows ${entry} under the pointer (${(off * 100).toFixed(1)} % of its pixels off)`);
        await app.x('click', 1);
        if (entry === '克隆便签') {
          assert.ok(await eventually(() => app.notes().length === 3, 5000), 'the clone is in notes.db');
        } else {
          await sleep(300);
          await app.x('click', 1);  // the second click confirms
          assert.ok(await eventually(() => noteRow(app, 1)?.is_delete === 1, 5000), 'the note is in the trash');
        }
      });
    }
  }

  test('a compositor stopping and starting leaves no stale caret or text', async () => {
    // A caret that stands still, so that one look at the screen finds it.
    const home = mkdtempSync(join(tmpdir(), 'varu-e2e-'));
    mkdirSync(join(home, '.config', 'gtk-3.0'), { recursive: true });
    writeFileSync(join(home, '.config', 'gtk-3.0', 'settings.ini'), '[Settings]\ngtk-cursor-blink=false\n');
    app = await startApp({ home });
    const comp = COMPOSITORS[0];
    compositor = startCompositor(app, comp);
    // the text wraps differently at the view's two widths: its last line ends elsewhere
    const text = 'a line of text that wraps differently at the two widths of its view ';
    const win = await openNote(app, { id: 1, x: 300, y: 200, w: 260, h: 220, content: text.repeat(2) });
    assert.ok(await pageComposited(app, true));
    await clickAt(app, win.x + 200, win.y + 150);
    await app.x('key', 'ctrl+End');  // the caret after the last word
    await sleep(600);
    const seen = [];
    for (const composited of [false, true, false, true]) {
      if (composited) compositor = startCompositor(app, comp);
      else {
        compositor.kill();
        compositor = undefined;
      }
      assert.ok(await pageComposited(app, composited));
      await sleep(1200);
      const inset = await viewInset(app, win);
      assert.equal(inset, composited ? 8 : 0, 'the view sits inside the margin only on a composited screen');
      const body = await rectOf(app, '.note-body');
      const picture = await screenPicture(app, win.x + inset + body.x, win.y + inset + body.y, body.w - 6, body.h - 4);
      const { carets, lastLine } = caretsAndText(picture);
      const where = `${composited ? 'started' : 'stopped'}: carets ${JSON.stringify(carets)}, last line of text ${JSON.stringify(lastLine)}`;
      seen.push(where);
      assert.equal(carets.length, 1, `one caret on the screen; ${where}`);
      const [caret] = carets;
      assert.ok(caret.top <= lastLine.bottom && caret.bottom >= lastLine.bottom - 4, `the caret stands on the last line; ${where}`);
      assert.ok(caret.x >= lastLine.right - 2, `the caret follows the last word; ${where}`);
    }
  });

  for (const comp of COMPOSITORS) {
    test(`${comp.name}: the margin, the shadow, the rounded corners and the card at 100, 70 and 30 %`, async () => {
      app = await startApp();
      compositor = startCompositor(app, comp);
      // black text on the default yellow, far from the panel
      const win = await openNote(app, { id: 1, x: 700, y: 420, w: 260, h: 220, content: 'WWWWWWWW', font_color: '#000000' });
      assert.ok(await pageComposited(app, true));
      await sleep(800);
      const desktop = await pixel(app, win.x - 30, win.y + 100);
      const CARD = [0xfe, 0xf0, 0x8a];
      const near = (got, want, tol, what) => assert.ok(got.every((v, i) => Math.abs(v - want[i]) <= tol), `${what}: ${got} against ${want}`);
      // the window's corner, beyond the card's rounded corner: the desktop, at most faintly shaded
      near(await pixel(app, win.x + 1, win.y + 1), desktop, 6, 'outer corner');
      // the card's own corner pixel, cut off by its 8 px radius: no card colour
      const corner = await pixel(app, win.x + 8, win.y + 8);
      assert.ok(corner[2] < CARD[2] - 20 || Math.abs(corner[2] - desktop[2]) < 30, `the card's corner is rounded off: ${corner}`);
      // the margin below the card: the desktop darkened by the shadow, never lighter, never the card
      const below = await pixel(app, win.x + 130, win.y + 216);
      assert.ok(below.every((v, i) => v <= desktop[i] && v >= desktop[i] * 0.75), `shadow below the card: ${below} on ${desktop}`);
      const above = await pixel(app, win.x + 130, win.y + 2);
      assert.ok(above.every((v, i) => v >= below[i]), 'the shadow falls more below than above');
      for (const opacity of [1, 0.7, 0.3]) {
        await setSettings(app, { noteOpacity: opacity });
        await sleep(900);
        const want = CARD.map((c, i) => Math.round(c * opacity + desktop[i] * (1 - opacity)));
        near(await pixel(app, win.x + 130, win.y + 190), want, 4, `the bare card at ${opacity * 100} %`);
        // the text stays dark: black strokes of the W's, darkest pixel in its row
        const row = await screenPicture(app, win.x + 20, win.y + 56, 100, 1);
        const darkest = Math.min(...Array.from({ length: 100 }, (_, i) => row.data[i * 3] + row.data[i * 3 + 1] + row.data[i * 3 + 2]));
        // text drawn see-through (the whole card at the opacity) would show the
        // desktop in its strokes: at 30 %, 70 % of it
        const limit = Math.max(40, 0.6 * (desktop[0] + desktop[1] + desktop[2]) / 3);
        assert.ok(darkest / 3 < limit, `the text is not see-through at ${opacity * 100} %: ${darkest / 3} (desktop ${desktop})`);
      }
    });
  }
});

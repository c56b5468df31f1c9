// Below full note opacity only the card's ground turns see-through: the note
// menu and the pickers the page draws over the card look on the screen as at
// 100 %, pixel for pixel, while the card around them lets the desktop through.
// Read from the screen's pixels on composited screens.
import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';
import { eventually, sleep, startApp } from './support.mjs';
import { clickAt, clickElement, openMenu, openNote, pixel, setSettings } from './noteSupport.mjs';
import { COMPOSITORS, mismatch, pageComposited, rectOf, screenPicture, startCompositor, viewInset } from './frameSupport.mjs';

// A channel may be off by this much (the compositor's rounding). The squares
// of the boxes' rounded corners are left out: beyond the arc lies the card,
// which lets the desktop through as it should.
const TOLERANCE = 4;
const CORNER = 8;

/** The picture with its corner squares blacked out. */
function withoutCorners({ w, h, data }) {
  const out = Buffer.from(data);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      if ((x < CORNER || x >= w - CORNER) && (y < CORNER || y >= h - CORNER)) out.fill(0, (y * w + x) * 3, (y * w + x) * 3 + 3);
    }
  }
  return { w, h, data: out };
}

// the palette's green: the colour picker's current dot is then drawn in the card's own colour
const GREEN = [0x86, 0xef, 0xac];

const OPENED = [
  { what: 'the note menu', css: '.context-menu' },
  { what: 'the colour picker', css: '.color-picker-panel', entry: '背景颜色' },
  { what: 'the font size picker', css: '.font-size-panel', entry: '字号' },
  { what: 'the font colour picker', css: '.font-color-panel', entry: '字色' },
  { what: 'the font family picker', css: '.font-family-panel', entry: '字体' },
];

let app, compositor;
afterEach(async () => {
  compositor?.kill();
  compositor = undefined;
  await app?.stop();
  app = undefined;
});

const nothingOpen = () => app.driver.executeScript(
  'return document.querySelector(".context-menu-base") === null');

describe('menus and pickers over a see-through card', () => {
  for (const comp of COMPOSITORS) {
    test(`${comp.name}: the note menu and each picker at 70 and 30 % look as at 100 %`, async () => {
      app = await startApp();
      compositor = startCompositor(app, comp);
      // beside the panel; tall enough for the menu not to scroll, wide enough for a bare strip of card beside it
      const win = await openNote(app, { id: 1, x: 890, y: 40, w: 380, h: 600, bg_color: '#86efac', content: 'a green note' });
      assert.ok(await pageComposited(app, true));
      await sleep(800);
      const inset = await viewInset(app, win);
      const desktop = await pixel(app, win.x + 100, win.y + win.height + 40);

      /** Opens what `item` names, as a person does, and takes its picture off the screen. */
      const seen = async (item) => {
        await openMenu(app, win, 30, 40);
        if (item.entry) {
          await clickElement(app, win, '.context-menu-item', item.entry);
          assert.ok(await eventually(async () => (await rectOf(app, item.css)) !== null, 3000), `${item.what} opens`);
        }
        // the opening motion over, the pointer left where it is for every opacity
        await sleep(700);
        const r = await rectOf(app, item.css);
        const picture = await screenPicture(app, win.x + inset + r.x, win.y + inset + r.y, r.w, r.h);
        // a click on the bare card, away from the box, closes it
        await clickAt(app, win.x + win.width - 30, win.y + win.height - 40);
        assert.ok(await eventually(nothingOpen, 3000), `${item.what} closes`);
        await sleep(300);
        return { rect: r, picture };
      };

      const full = new Map();
      for (const opacity of [1, 0.7, 0.3]) {
        await setSettings(app, { noteOpacity: opacity });
        await sleep(900);
        if (opacity < 1) {
          // the card beside the boxes still lets the desktop through
          const bare = await pixel(app, win.x + win.width - 30, win.y + win.height - 80);
          const want = GREEN.map((c, i) => Math.round(c * opacity + desktop[i] * (1 - opacity)));
          assert.ok(bare.every((v, i) => Math.abs(v - want[i]) <= 4), `bare card at ${opacity * 100} %: ${bare} against ${want}`);
        }
        for (const item of OPENED) {
          const { rect, picture } = await seen(item);
          if (opacity === 1) {
            full.set(item.what, { rect, picture });
            continue;
          }
          const expected = full.get(item.what);
          assert.deepEqual(rect, expected.rect, `${item.what} opens where it did at 100 %`);
          const off = mismatch(withoutCorners(picture), withoutCorners(expected.picture), TOLERANCE);
          assert.ok(off === 0,
            `${item.what} at ${opacity * 100} % as at 100 %: ${(off * 100).toFixed(2)} % of its pixels off`);
        }
      }
    });
  }
});


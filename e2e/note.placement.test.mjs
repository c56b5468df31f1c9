// A note saved where no monitor of this screen shows it (a second monitor
// that is gone, a larger screen) comes up inside the screen, with and without
// a window manager, and notes.db then holds the place it is shown at.
import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';
import { inPage, startApp } from './support.mjs';
import { eventually, noteRow, sleep } from './noteSupport.mjs';
import { homeWithNotes, waitForPanel } from './panelSupport.mjs';

let app;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

const SCREEN = { width: 800, height: 600 };
const SIZE = { width: 260, height: 220 };

/** The note window's X window, found by the title its page gives it (no window manager lists it). */
async function noteWindowTitled(title) {
  return eventually(async () => {
    let ids;
    try {
      ids = (await app.x('search', '--onlyvisible', '--name', `^${title}$`)).trim().split('\n').filter(Boolean);
    } catch {
      return null; // none yet
    }
    if (ids.length !== 1) return null;
    const info = await app.xrun('xwininfo', ['-id', ids[0]]);
    const number = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)?.[1]);
    return { x: number('Absolute upper-left X'), y: number('Absolute upper-left Y'), width: number('Width'), height: number('Height') };
  }, 20000);
}

describe('a note saved outside the screen', () => {
  for (const [name, windowManager, saved, shown] of [
    ['beyond the bottom right, without a window manager', false, { x: 1500, y: 900 }, { x: 540, y: 380 }],
    ['above and left of it, without a window manager', false, { x: -2000, y: -700 }, { x: 0, y: 0 }],
    ['beyond the right edge, under openbox', true, { x: 2100, y: 150 }, { x: 540, y: 150 }],
    ['on the screen: stays where it was', false, { x: 300, y: 200 }, { x: 300, y: 200 }],
  ]) {
    test(`${name}: the window is shown at ${shown.x}, ${shown.y} and notes.db holds it`, async () => {
      const note = { id: 1, content: 'far away', pos_x: saved.x, pos_y: saved.y, ...SIZE };
      app = await startApp({ home: homeWithNotes([note]), windowManager, screenSize: SCREEN });
      await waitForPanel(app);
      const created = await inPage(app.driver, `async (ipc, args) => ipc.invoke('create_note_window', args)`,
        { noteId: 1, x: saved.x, y: saved.y, w: SIZE.width, h: SIZE.height, bgColor: '#fef08a', isTop: false });
      assert.equal(created.err, undefined);

      const win = await noteWindowTitled('far away - 便签');
      assert.ok(win, 'the note window is shown');
      assert.deepEqual(win, { ...shown, ...SIZE });
      const stored = await eventually(() => {
        const row = noteRow(app, 1);
        return row.pos_x === shown.x && row.pos_y === shown.y ? row : null;
      }, 3000);
      assert.ok(stored, `notes.db holds ${shown.x}, ${shown.y}; it holds ${noteRow(app, 1).pos_x}, ${noteRow(app, 1).pos_y}`);
      // nothing moves it afterwards
      await sleep(700);
      assert.deepEqual(await noteWindowTitled('far away - 便签'), { ...shown, ...SIZE });
    });
  }
});

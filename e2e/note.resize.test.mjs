// Resizing a note window by its edges with a real pointer: the window has no
// frame, so the program itself offers the edges; the new size is read back
// from the X window and from notes.db.
import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';
import { startApp } from './support.mjs';
import { eventually, noteRow, openNote, sleep } from './noteSupport.mjs';

let app;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

/** Presses the left button at (x, y), moves it by (dx, dy) in steps and lets go. */
async function drag(x, y, dx, dy) {
  await app.x('mousemove', x, y);
  await sleep(150);
  await app.x('mousedown', 1);
  await sleep(150);
  for (let step = 1; step <= 8; step++) {
    await app.x('mousemove', Math.round(x + (dx * step) / 8), Math.round(y + (dy * step) / 8));
    await sleep(40);
  }
  await sleep(150);
  await app.x('mouseup', 1);
}

async function xWindow(id) {
  return (await app.windows()).find((w) => w.id === id);
}

/** Waits until notes.db holds the X window's size (the page saves it 500 ms after the last change). */
async function savedSize(expected) {
  const row = await eventually(() => {
    const r = noteRow(app);
    return r && r.width === expected.width && r.height === expected.height ? r : null;
  }, 5000);
  return row ?? noteRow(app);
}

describe('resizing a note window by its edges', () => {
  test('a drag from the bottom-right corner makes the window larger and the note keeps the size', async () => {
    app = await startApp();
    const win = await openNote(app, { id: 1, content: 'grow me' });
    await drag(win.x + win.width - 3, win.y + win.height - 3, 80, 60);
    const after = await eventually(async () => {
      const w = await xWindow(win.id);
      return w && w.width > win.width && w.height > win.height ? w : null;
    }, 5000);
    assert.ok(after, 'the X window grew');
    assert.ok(Math.abs(after.width - (win.width + 80)) <= 2, `width ${after.width} from ${win.width}`);
    assert.ok(Math.abs(after.height - (win.height + 60)) <= 2, `height ${after.height} from ${win.height}`);
    assert.deepEqual([after.x, after.y], [win.x, win.y], 'the top-left corner stays');
    const row = await savedSize(after);
    assert.deepEqual([row.width, row.height], [after.width, after.height]);
    assert.deepEqual([row.pos_x, row.pos_y], [100, 100]);
    assert.equal(row.content, 'grow me', 'the press on the corner typed nothing and selected nothing away');
  });

  test('a drag of the left edge moves that edge and stops at the minimum width', async () => {
    app = await startApp();
    const win = await openNote(app, { id: 1, content: 'shrink me', w: 300, h: 240 });
    await drag(win.x + 2, win.y + Math.round(win.height / 2), 200, 40);
    const after = await eventually(async () => {
      const w = await xWindow(win.id);
      return w && w.width < win.width ? w : null;
    }, 5000);
    assert.ok(after, 'the X window became narrower');
    assert.equal(after.width, 180, 'no narrower than the minimum');
    assert.equal(after.height, win.height, 'a side edge leaves the height alone');
    assert.equal(after.x + after.width, win.x + win.width, 'the right edge stays where it was');
    const row = await savedSize(after);
    assert.deepEqual([row.width, row.height], [180, win.height]);
    assert.equal(row.pos_x, after.x);
  });

  test('a drag of the top edge stops at the minimum height', async () => {
    app = await startApp();
    const win = await openNote(app, { id: 1, content: 'flat', w: 260, h: 220 });
    await drag(win.x + 130, win.y + 1, 0, 300);
    const after = await eventually(async () => {
      const w = await xWindow(win.id);
      return w && w.height < win.height ? w : null;
    }, 5000);
    assert.ok(after, 'the X window became lower');
    assert.equal(after.height, 120, 'no lower than the minimum');
    assert.equal(after.y + after.height, win.y + win.height, 'the bottom edge stays where it was');
    const row = await savedSize(after);
    assert.deepEqual([row.width, row.height], [win.width, 120]);
  });

  test('a maximised window is not resized from its edge', async () => {
    app = await startApp();
    const win = await openNote(app, { id: 1, content: 'big' });
    await app.xrun('wmctrl', ['-i', '-r', win.id, '-b', 'add,maximized_vert,maximized_horz']);
    const maximised = await eventually(async () => {
      const w = await xWindow(win.id);
      return w && w.width > 1000 ? w : null;
    }, 5000);
    assert.ok(maximised, 'the window is maximised');
    await sleep(300);
    await drag(maximised.x + maximised.width - 3, maximised.y + maximised.height - 3, -200, -150);
    await sleep(800);
    const after = await xWindow(win.id);
    assert.deepEqual([after.x, after.y, after.width, after.height],
      [maximised.x, maximised.y, maximised.width, maximised.height]);
  });
});

// Text typed into a note and the window ended at once is in notes.db
// afterwards, whichever way the window or the program ends: the window
// manager's close, the tray's quit, the process asked to end by any of the
// end signals, or with every process of the session at once.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { afterEach, describe, test } from 'node:test';
import dbus from 'dbus-next';
import { alive, startApp } from './support.mjs';
import { children } from '../bench/processStats.mjs';
import { startTrayBus } from './traySupport.mjs';
import { clickAt, eventually, focus, noteRow, openNote } from './noteSupport.mjs';

let app;
let tray;
afterEach(async () => {
  await app?.stop();
  tray?.stop();
  app = undefined;
  tray = undefined;
});

/**
 * Types into the note and moves it, then ends as soon as the text is on
 * screen, long before its save would run: keys still queued in the X server
 * when the program is told to end are not what this is about.
 */
async function typeAndMove(win, text) {
  await focus(app, win);
  await clickAt(app, win.x + 100, win.y + 120);
  await app.x('type', '--delay', '20', text);
  await app.x('windowmove', win.id, 300, 260);
  for (let i = 0; i < 100; i++) {
    if (await app.driver.executeScript('return document.querySelector("textarea.note-body").value') === text) return;
    await new Promise((done) => setTimeout(done, 10));
  }
  throw new Error('the typed text never showed');
}

describe('no edit is lost when a note window ends', () => {
  test('a window-manager close', async () => {
    app = await startApp();
    const win = await openNote(app, { id: 1, content: '' });
    const handle = await app.driver.getWindowHandle();
    await typeAndMove(win, 'closed by the wm');
    await app.xrun('wmctrl', ['-i', '-c', win.id]);
    assert.ok(await eventually(async () => !(await app.windows()).some((w) => w.id === win.id), 5000), 'window closed');
    assert.ok(!(await app.driver.getAllWindowHandles()).includes(handle), 'the window was only hidden, not closed');
    const row = noteRow(app);
    assert.equal(row.content, 'closed by the wm');
    assert.deepEqual([row.pos_x, row.pos_y], [300, 260]);
  });

  test('the tray\'s quit', async () => {
    tray = await startTrayBus();
    app = await startApp({ env: { DBUS_SESSION_BUS_ADDRESS: tray.address } });
    const { menu } = await tray.connect();
    const win = await openNote(app, { id: 1, content: '' });
    await typeAndMove(win, 'quit from the tray');
    const [, layout] = await menu.GetLayout(0, -1, []);
    const quit = layout[2].find((child) => child.value[1].label?.value === '退出');
    await menu.Event(quit.value[0], 'clicked', new dbus.Variant('i', 0), 0);
    assert.ok(await eventually(() => !alive(app.pid), 5000), 'the program ended');
    const row = noteRow(app);
    assert.equal(row.content, 'quit from the tray');
    assert.deepEqual([row.pos_x, row.pos_y], [300, 260]);
  });

  // The session's end (SIGTERM at logout), Ctrl+C in a terminal, a closed terminal.
  for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
    test(`the process asked to end (${signal})`, async () => {
      app = await startApp();
      const win = await openNote(app, { id: 1, content: '' });
      await typeAndMove(win, `ended by ${signal}`);
      process.kill(app.pid, signal);
      assert.ok(await eventually(() => !alive(app.pid), 10000), 'the program ended');
      const row = noteRow(app);
      assert.equal(row.content, `ended by ${signal}`);
      assert.deepEqual([row.pos_x, row.pos_y], [300, 260]);
    });
  }

  // A session that ends sends SIGTERM to every one of its processes at once:
  // the program's web and network processes are asked to end with it.
  test('SIGTERM to the program and every process it started, at once', async () => {
    app = await startApp();
    const win = await openNote(app, { id: 1, content: '' });
    await typeAndMove(win, 'the session ended');
    const pids = descendants(app.pid);
    assert.ok(pids.length >= 2, 'the program and its helper processes');
    for (const pid of pids) process.kill(pid, 'SIGTERM');
    assert.ok(await eventually(() => !alive(app.pid), 10000), 'the program ended');
    const row = noteRow(app);
    assert.equal(row.content, 'the session ended');
    assert.deepEqual([row.pos_x, row.pos_y], [300, 260]);
  });
});

/** `pid` and every process below it. */
function descendants(pid) {
  const out = [pid];
  for (let i = 0; i < out.length; i++) out.push(...children(out[i]).map((child) => child.pid));
  return out;
}

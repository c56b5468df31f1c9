// The session ends (SIGTERM at logout, or the tray's quit) a moment after a
// person typed into a note while another program held notes.db: every key is
// in notes.db, written at the end when the lock goes within the wait, or
// kept aside and written at the next start when it does not (the panel then
// says so once).
import assert from 'node:assert/strict';
import { existsSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { after, afterEach, before, describe, test } from 'node:test';
import BetterSqlite3 from 'better-sqlite3';
import { alive, startApp } from './support.mjs';
import { clickAt, eventually, focus, noteRow, openNote, sleep } from './noteSupport.mjs';
import { dismissMessage, text, waitForPanel } from './panelSupport.mjs';
import { messagesShown } from './saveFailureSupport.mjs';
import { startTrayBus } from './traySupport.mjs';

const BEFORE = 'before';
const SAVED = ' typed';
const LOCKED = ' while locked';
// A key every 125 ms: xdotool's delay spans a key's press and release.
const KEY_DELAY_MS = 250;
const QUIT_ENTRY = 2;  // the tray menu: panel, new note, quit

let tray;
let apps = [];
let locks = [];
before(async () => { tray = await startTrayBus(); });
after(() => tray?.stop());
afterEach(async () => {
  for (const lock of locks.splice(0)) if (lock.open) lock.close();
  for (const app of apps.splice(0).reverse()) await app.stop();
  tray.watcher.items.length = 0;
});

async function start(home) {
  const app = await startApp({ home, env: { DBUS_SESSION_BUS_ADDRESS: tray.address } });
  apps.push(app);
  return app;
}

const sigterm = async (app) => process.kill(app.pid, 'SIGTERM');
const trayQuit = async () => (await tray.connect()).click(QUIT_ENTRY);
// A window manager closing the note window as the session ends, then the session's SIGTERM.
async function windowManagerClose(app, win) {
  await app.xrun('wmctrl', ['-i', '-c', win.id]);
  assert.ok(await eventually(async () => !(await app.windows()).some((w) => w.id === win.id), 5000), 'the note window closed');
  await sigterm(app);
}

const RELEASED = { name: 'the lock released 1 s after', releaseAfterMs: 1000, kept: false };
const HELD = { name: 'the lock held past the program\'s end', releaseAfterMs: null, kept: true };
const CASES = [
  ['SIGTERM', sigterm, RELEASED],
  ['SIGTERM', sigterm, HELD],
  ['the tray\'s quit', trayQuit, RELEASED],
  ['the tray\'s quit', trayQuit, HELD],
  ['a window manager\'s close of the note window', windowManagerClose, HELD],
];

describe('the end of a session while another program holds notes.db', () => {
  for (const [exitName, exit, lock] of CASES) {
    test(`${exitName}, ${lock.name}: every key typed is in notes.db after the next start`, async () => {
      const app = await start();
      const win = await openNote(app, { id: 1, content: BEFORE, x: 40, y: 100 });
      await focus(app, win);
      await clickAt(app, win.x + 100, win.y + 120);
      await app.x('key', 'ctrl+End');
      await app.x('type', '--delay', String(KEY_DELAY_MS), SAVED);
      assert.ok(await eventually(() => noteRow(app)?.content === BEFORE + SAVED, 10000), 'the first keys are saved');

      const other = new BetterSqlite3(app.dbPath);
      locks.push(other);
      other.exec('BEGIN EXCLUSIVE');
      await app.x('type', '--delay', String(KEY_DELAY_MS), LOCKED);
      const asked = Date.now();
      await exit(app, win);
      if (lock.releaseAfterMs !== null) {
        await sleep(lock.releaseAfterMs);
        other.exec('COMMIT');
        other.close();
      }
      assert.ok(await eventually(() => !alive(app.pid), 15000), 'the program ended');
      console.log(`# ${exitName}, ${lock.name}: the program ended ${Date.now() - asked} ms after it was asked`);
      if (other.open) {
        other.exec('COMMIT');
        other.close();
      }

      const keptFile = join(app.configDir, 'unsaved-writes.json');
      if (lock.kept) {
        assert.equal(noteRow(app)?.content, BEFORE + SAVED, 'nothing more could be written while the lock was held');
        assert.ok(existsSync(keptFile), 'what could not be written is kept');
        assert.equal(statSync(keptFile).mode & 0o777, 0o600);
      } else {
        assert.equal(noteRow(app)?.content, BEFORE + SAVED + LOCKED, 'the last keys were written at the end');
        assert.equal(existsSync(keptFile), false);
      }
      await app.stop({ keepHome: true });

      const next = await start(app.home);
      await waitForPanel(next);
      assert.equal(noteRow(next)?.content, BEFORE + SAVED + LOCKED);
      const message = await text('zh-CN', 'alert.unsavedWritesWritten');
      if (lock.kept) {
        await dismissMessage(next, message);
        assert.equal(existsSync(keptFile), false, 'the kept writes are dropped once written');
      }
      await sleep(1000);
      assert.equal(messagesShown(next, message), lock.kept ? 1 : 0);
    });
  }
});

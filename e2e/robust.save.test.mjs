// Typing is never silently lost: a note whose writes fail says so in its
// title bar and the panel says so once, the text is written as soon as the
// database lets it, and steady typing is written as it goes, so killing the
// program loses at most about a second of it.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, unlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, test } from 'node:test';
import BetterSqlite3 from 'better-sqlite3';
import { IDENTIFIER, alive, startApp } from './support.mjs';
import { clickAt, eventually, focus, noteRow, openNote, sleep } from './noteSupport.mjs';
import { dismissMessage, panelXWindow, text } from './panelSupport.mjs';
import { expectFailedState, failedState, messagesShown as messageCount, noteText } from './saveFailureSupport.mjs';
import { fillUp, mountSmallDisk, unmount } from './smallDisk.mjs';

let app;
let lock;
let mounted;  // a folder with a small file system of the test's own mounted on it
afterEach(async () => {
  lock?.close();
  await app?.stop({ keepHome: Boolean(mounted) });
  if (mounted) {
    unmount(mounted.folder);
    rmSync(mounted.home, { recursive: true, force: true });
  }
  app = undefined;
  lock = undefined;
  mounted = undefined;
});

const shown = () => noteText(app);
const failedBadge = () => failedState(app);
const messagesShown = (message) => messageCount(app, message);
const expectFailedBadge = (causeKey) => expectFailedState(app, causeKey);

async function typeInto(win, typed, delayMs) {
  await focus(app, win);
  await clickAt(app, win.x + 100, win.y + 120);
  await app.x('type', '--delay', String(delayMs), typed);
}

describe('a note whose writes fail', () => {
  test('shows the failed state, the panel says so once, and the text is written once the database lets it', async () => {
    app = await startApp();
    const win = await openNote(app, { id: 1, content: '' });
    await typeInto(win, 'first ', 20);
    assert.ok(await eventually(() => noteRow(app)?.content === 'first ', 5000), 'a write that works');

    // Another program holds the write lock: every write of ours fails after its busy wait.
    lock = new BetterSqlite3(app.dbPath);
    lock.exec('BEGIN EXCLUSIVE');
    await typeInto(win, 'kept', 20);
    const cause = await expectFailedBadge('dbError.locked');

    // The panel says so in a box once the user turns to it, who reads and closes it before typing on.
    const message = await text('zh-CN', 'alert.saveFailed', { cause });
    assert.equal(messagesShown(message), 0, 'no box while the note has the keyboard');
    await app.x('windowactivate', '--sync', (await panelXWindow(app)).id);
    await dismissMessage(app, message);

    // More keys and two rounds of retries: still one message.
    await typeInto(win, ' text', 60);
    await sleep(17000);
    assert.equal(messagesShown(message), 1);
    assert.equal(await shown(), 'first kept text');
    assert.equal(noteRow(app).content, 'first ');

    lock.exec('COMMIT');
    lock.close();
    lock = undefined;
    assert.ok(await eventually(() => noteRow(app)?.content === 'first kept text', 15000), 'written without further typing');
    assert.ok(await eventually(async () => (await failedBadge()) === null, 5000), 'the failed state has gone');
    assert.equal(messagesShown(message), 1);
  });
});

describe('a note on a full disk', () => {
  test('shows the failed state, and the text is written once there is room again', async (t) => {
    const home = mkdtempSync(join(tmpdir(), 'varu-e2e-'));
    const configDir = join(home, '.config', IDENTIFIER);
    mkdirSync(configDir, { recursive: true });
    const refused = mountSmallDisk(configDir);
    if (refused) {
      rmSync(home, { recursive: true, force: true });
      t.skip(`mounting a tmpfs is not permitted here (${refused}); run as root to test a full disk`);
      return;
    }
    mounted = { folder: configDir, home };
    app = await startApp({ home });
    const win = await openNote(app, { id: 1, content: '' });
    await typeInto(win, 'first ', 20);
    assert.ok(await eventually(() => noteRow(app)?.content === 'first ', 5000), 'a write that works');

    // The open database cannot be made read-only under the program (its files
    // stay open for writing), but the disk it is on can run out of room.
    const filler = fillUp(configDir);
    await typeInto(win, 'kept', 20);
    const cause = await expectFailedBadge('dbError.full');
    assert.equal(await shown(), 'first kept');
    assert.equal(noteRow(app).content, 'first ');

    unlinkSync(filler);
    assert.ok(await eventually(() => noteRow(app)?.content === 'first kept', 15000), 'written without further typing');
    assert.ok(await eventually(async () => (await failedBadge()) === null, 5000), 'the failed state has gone');
  });
});

describe('steady typing', () => {
  test('is written as it goes: kill -9 after three seconds loses at most about a second', async (t) => {
    app = await startApp();
    const win = await openNote(app, { id: 1, content: '' });
    const typed = 'steady typing without a pause ok';
    // xdotool's delay spans a key's press and release: 200 gives a key every 100 ms, 3.2 s in all, never a 300 ms pause
    const started = Date.now();
    await typeInto(win, typed, 200);
    const typedFor = Date.now() - started;
    process.kill(app.pid, 'SIGKILL');
    assert.ok(await eventually(() => !alive(app.pid), 5000), 'the program has ended');
    const stored = noteRow(app).content;
    t.diagnostic(`${typed.length - stored.length} of ${typed.length} keys typed over ${typedFor} ms not written`);
    assert.ok(typed.startsWith(stored), `"${stored}" is what was typed`);
    // ten keys a second: at most about a second of them missing
    assert.ok(typed.length - stored.length <= 11, `only "${stored}" of "${typed}" was written`);
  });
});

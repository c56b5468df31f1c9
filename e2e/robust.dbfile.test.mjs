// notes.db changed under the running program: a file removed (a clean-up) is
// written again in full and the edits go on into it; a file replaced by
// another (a sync tool renaming its copy over it) is never written into and
// the failure is shown; a file read-only at start takes the text as soon as
// it can, with no further typing.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, readFileSync, renameSync, rmSync, unlinkSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, test } from 'node:test';
import BetterSqlite3 from 'better-sqlite3';
import { startApp } from './support.mjs';
import { clickAt, eventually, focus, noteRow, noteXWindow, openNote, sleep } from './noteSupport.mjs';
import { homeWithNotes, panelXWindow, text } from './panelSupport.mjs';
import { expectFailedState, failedState, messagesShown as messageCount, noteText } from './saveFailureSupport.mjs';

let app;
let immutable;  // a file made immutable, made writable again whatever happens
afterEach(async () => {
  if (immutable) spawnSync('chattr', ['-i', immutable]);
  await app?.stop();
  app = undefined;
  immutable = undefined;
});

const shown = () => noteText(app);
const failedBadge = () => failedState(app);
const messagesShown = (message) => messageCount(app, message);
const expectFailedBadge = (causeKey) => expectFailedState(app, causeKey);

async function typeInto(win, typed) {
  await focus(app, win);
  await clickAt(app, win.x + 100, win.y + 120);
  await app.x('type', '--delay', '40', typed);
}

/** The note's content in a notes.db file, read once the program has let go of it. */
function contentIn(file, id = 1) {
  const db = new BetterSqlite3(file, { readonly: true, fileMustExist: true });
  try {
    return db.prepare('SELECT content FROM notes WHERE id = ?').get(id)?.content;
  } finally {
    db.close();
  }
}

describe('notes.db removed while the program runs', () => {
  test('is written again: the text typed after it and SIGTERM are in the notes.db of the next start', async () => {
    app = await startApp();
    const win = await openNote(app, { id: 1, content: '' });
    await openNote(app, { id: 2, content: 'another note', x: 420 });
    await app.switchToNote(1);
    await typeInto(win, 'first');
    assert.ok(await eventually(() => noteRow(app)?.content === 'first', 10000), 'a write that works');

    unlinkSync(app.dbPath);  // a clean-up; the -wal and -shm stay
    await typeInto(win, ' second');
    assert.ok(await eventually(() => existsSync(app.dbPath), 10000), 'notes.db is there again');
    assert.equal(await shown(), 'first second');
    const home = app.home;
    await app.stop({ keepHome: true });  // SIGTERM: what waits is written first

    app = await startApp({ home });
    assert.equal(noteRow(app, 1)?.content, 'first second');
    assert.equal(noteRow(app, 2)?.content, 'another note');
    await app.switchToNote(1, 30000);
    assert.ok(await eventually(async () => (await shown()) === 'first second', 15000), 'the note reopens with its text');
  });
});

describe('notes.db replaced by another database while the program runs', () => {
  test('is not written into: that file is unchanged, the note shows the failure and the panel says so once', async () => {
    app = await startApp();
    const win = await openNote(app, { id: 1, content: '' });
    await typeInto(win, 'first');
    assert.ok(await eventually(() => noteRow(app)?.content === 'first', 10000), 'a write that works');

    // Another program's notes, renamed over ours.
    const theirs = join(app.configDir, 'synced-copy.db');
    const other = new BetterSqlite3(theirs);
    other.exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, content TEXT); INSERT INTO notes VALUES (1, 'theirs')");
    other.close();
    const bytes = readFileSync(theirs);
    renameSync(theirs, app.dbPath);

    await typeInto(win, ' kept');
    const cause = await expectFailedBadge('dbError.replaced');
    const message = await text('zh-CN', 'alert.saveFailed', { cause });
    // The panel's message waits until the user turns to the panel.
    await app.x('windowactivate', '--sync', (await panelXWindow(app)).id);
    assert.ok(await eventually(() => messagesShown(message) === 1, 10000), 'the panel says so');
    await sleep(8000);  // retries meanwhile
    assert.equal(messagesShown(message), 1, 'once');
    assert.equal(await shown(), 'first kept');
    assert.deepEqual(readFileSync(app.dbPath), bytes, 'the file is unchanged while the program runs');

    await app.stop({ keepHome: true });
    assert.deepEqual(readFileSync(app.dbPath), bytes, 'and after it has ended');
    assert.equal(contentIn(app.dbPath), 'theirs', 'nothing of ours is read into it');
    rmSync(app.home, { recursive: true, force: true });
  });
});

describe('notes.db read-only at start', () => {
  test('takes the typed text once it is writable again, with no further typing', async (t) => {
    const home = homeWithNotes([{ id: 1, content: '', pos_x: 100, pos_y: 100, width: 260, height: 220 }]);
    const dbPath = join(home, '.config', 'com.divaverir.varunotes', 'notes.db');
    // root writes whatever a file's mode says: the file is made immutable instead.
    if (spawnSync('chattr', ['+i', dbPath]).status !== 0) {
      rmSync(home, { recursive: true, force: true });
      t.skip('chattr +i is not possible here');
      return;
    }
    immutable = dbPath;
    app = await startApp({ home });
    const win = await openNote(app, { id: 1, insert: false });
    await typeInto(win, 'typed while read-only');
    await expectFailedBadge('dbError.readOnly');

    execFileSync('chattr', ['-i', dbPath]);
    immutable = undefined;
    assert.ok(await eventually(() => noteRow(app)?.content === 'typed while read-only', 20000), 'written without further typing');
    assert.ok(await eventually(async () => (await failedBadge()) === null, 5000), 'the failed state has gone');
  });
});

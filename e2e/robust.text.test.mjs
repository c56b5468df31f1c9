// Any text a page sends reaches the database: half of a surrogate pair (an
// emoji cut in two by the program it was copied from) is stored as U+FFFD,
// and every other character of the note exactly as typed.
import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';
import { inPage, startApp } from './support.mjs';
import { clickAt, eventually, focus, noteRow, openNote, sleep } from './noteSupport.mjs';

let app;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

const shown = () => app.driver.executeScript('return document.querySelector("textarea.note-body")?.value ?? null');
const failedBadge = () => app.driver.executeScript('return document.querySelector(".save-failed")?.getAttribute("title") ?? null');

// X selections carry UTF-8, which cannot hold half a pair, so the paste is
// made where the page takes it: the editor inserts the text at the caret and
// the page hears an input event with that data, as for a paste.
const paste = (data) =>
  app.driver.executeScript(
    `const area = document.querySelector('textarea.note-body');
     area.focus();
     document.execCommand('insertText', false, arguments[0]);`,
    data,
  );

describe('a lone surrogate pasted into a note', () => {
  test('is saved as U+FFFD, the rest of the text byte for byte, and stays so after a restart', async () => {
    app = await startApp();
    const win = await openNote(app, { id: 1, content: '' });
    await focus(app, win);
    await clickAt(app, win.x + 100, win.y + 120);
    await app.x('type', '--delay', '40', 'start ');
    await paste('cut \uD83D| low \uDCDD| whole \uD83D\uDCDD 便签 tab\t');
    await app.x('type', '--delay', '40', ' end');
    const sent = 'start cut \uD83D| low \uDCDD| whole \uD83D\uDCDD 便签 tab\t end';
    assert.equal(await shown(), sent);
    const stored = 'start cut \uFFFD| low \uFFFD| whole \uD83D\uDCDD 便签 tab\t end';
    const written = await eventually(() => noteRow(app)?.content === stored, 10000);
    assert.ok(written, `stored ${JSON.stringify(noteRow(app)?.content)}`);
    assert.equal(await failedBadge(), null, 'no failed state');

    // The saves after it go on too.
    await app.x('type', '--delay', '40', '!');
    assert.ok(await eventually(() => noteRow(app)?.content === `${stored}!`, 10000), 'a later key is saved');

    // Any other command takes such text too.
    const fine = await inPage(app.driver, `async (ipc) => ipc.invoke('debug_log', { message: 'half \uD83D' })`);
    assert.deepEqual(fine, { ok: null });

    const home = app.home;
    await app.stop({ keepHome: true });
    app = await startApp({ home });
    await app.switchToNote(1, 30000);
    assert.ok(await eventually(async () => (await shown()) === `${stored}!`, 15000), 'the note shows its text after the restart');
    await sleep(1500);  // a save the reopened window might make
    assert.deepEqual(Buffer.from(noteRow(app).content, 'utf8'), Buffer.from(`${stored}!`, 'utf8'));
  });
});

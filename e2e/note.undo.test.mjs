// Undo and redo in a note's text, as in any text field: typed keys through
// xdotool, the text read back from the page and from notes.db.
import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';
import { startApp } from './support.mjs';
import { clickAt, eventually, focus, noteRow, openNote, sleep } from './noteSupport.mjs';

let app;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

const shownText = () => app.driver.executeScript('return document.querySelector("textarea.note-body").value');

async function typeInto(win, text) {
  await focus(app, win);
  await clickAt(app, win.x + 120, win.y + 150);
  await app.x('key', 'ctrl+End');
  await app.x('type', '--delay', '30', text);
}

describe('undo in a note', () => {
  const cases = [
    { name: 'Ctrl+Z right after typing', waitForSave: false, redo: 'ctrl+shift+z' },
    { name: 'Ctrl+Z after the typing was saved', waitForSave: true, redo: 'ctrl+y' },
  ];
  for (const { name, waitForSave, redo } of cases) {
    test(`${name} takes the typing back; ${redo} brings it again, and both are saved`, async () => {
      app = await startApp();
      const win = await openNote(app, { id: 1, content: 'kept' });
      await typeInto(win, ' typed');
      assert.ok(await eventually(async () => (await shownText()) === 'kept typed', 5000));
      if (waitForSave) assert.ok(await eventually(() => noteRow(app)?.content === 'kept typed', 5000), 'the autosave');

      await app.x('key', 'ctrl+z');
      assert.ok(await eventually(async () => (await shownText()) === 'kept', 3000), `undone: "${await shownText()}"`);
      assert.ok(await eventually(() => noteRow(app)?.content === 'kept', 5000), 'the undone text saved');

      await app.x('key', redo);
      assert.ok(await eventually(async () => (await shownText()) === 'kept typed', 3000), `redone: "${await shownText()}"`);
      assert.ok(await eventually(() => noteRow(app)?.content === 'kept typed', 5000), 'the redone text saved');
    });
  }

  test('undo reaches back across several autosaves, one typing run at a time', async () => {
    app = await startApp();
    const win = await openNote(app, { id: 1, content: 'a' });
    await typeInto(win, 'b');
    assert.ok(await eventually(() => noteRow(app)?.content === 'ab', 5000));
    await sleep(300);
    await app.x('type', '--delay', '30', ' c');
    assert.ok(await eventually(() => noteRow(app)?.content === 'ab c', 5000));

    await app.x('key', 'ctrl+z');
    await sleep(200);
    await app.x('key', 'ctrl+z');
    assert.ok(await eventually(async () => (await shownText()) === 'a', 3000), `undone twice: "${await shownText()}"`);
    assert.ok(await eventually(() => noteRow(app)?.content === 'a', 5000));
  });
});

// The note window's title as the window manager shows it.
import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';
import { startApp } from './support.mjs';
import { clickAt, eventually, focus, noteXWindow, openNote } from './noteSupport.mjs';

let app;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

describe('the note window title', () => {
  test('a cut that falls inside an emoji falls before it, also after typing', async () => {
    app = await startApp();
    const win = await openNote(app, { id: 1, content: '123456789😀 rest' });
    const title = async () => (await noteXWindow(app, 100, 100)).title;
    assert.ok(await eventually(async () => (await title()) === '123456789… - 便签', 5000), `title "${await title()}"`);

    // typed over: nine letters and an emoji
    await focus(app, win);
    await clickAt(app, win.x + 120, win.y + 150);
    await app.x('key', 'ctrl+a');
    await app.x('type', '--delay', '30', 'abcdefghi😀z');
    assert.ok(await eventually(async () => (await title()) === 'abcdefghi… - 便签', 5000), `title "${await title()}"`);
  });
});

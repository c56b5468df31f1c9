// The channel from the pages to the host, driven through the real program.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { eventually, inPage, startApp } from './support.mjs';

describe('pages talk to the host', () => {
  let app;
  before(async () => { app = await startApp(); });
  after(async () => { await app?.stop(); });

  test('the panel page invokes a native command', async () => {
    const answer = await inPage(app.driver, `async (ipc) => ipc.invoke('debug_log', { message: 'from the panel' })`);
    assert.deepEqual(answer, { ok: null });
    const label = await inPage(app.driver, `async (ipc) => ipc.label`);
    assert.deepEqual(label, { ok: 'main' });
  });

  test('a key outside the grants is refused', async () => {
    const answer = await inPage(app.driver, `async (ipc) => ipc.invoke('plugin:window|minimize', {})`);
    assert.deepEqual(answer, { err: 'Command plugin:window|minimize not allowed by ACL' });
  });

  test('an unknown native command is not found', async () => {
    const answer = await inPage(app.driver, `async (ipc) => ipc.invoke('Debug_log', { message: '' })`);
    assert.deepEqual(answer, { err: 'Command Debug_log not found' });
  });

  test('argument errors come back as their text', async () => {
    const answer = await inPage(app.driver, `async (ipc) => ipc.invoke('hide_note_window', { noteId: 7.5 })`);
    assert.deepEqual(answer, {
      err: 'invalid args `noteId` for command `hide_note_window`: invalid type: floating point `7.5`, expected i64',
    });
  });

  test('app information', async () => {
    const answer = await inPage(app.driver, `async (ipc) => [await ipc.invoke('plugin:app|version', {}),
      await ipc.invoke('plugin:app|name', {}), await ipc.invoke('plugin:app|identifier', {})]`);
    assert.deepEqual(answer, { ok: ['0.1.0', 'Varu Notes', 'com.divaverir.varunotes'] });
  });

  test('a note window opens with its label and its close is broadcast', async () => {
    const { driver } = app;
    const listening = await inPage(driver, `async (ipc) => {
      window.__closed = [];
      const handler = ipc.registerCallback((e) => window.__closed.push(e.payload));
      return ipc.invoke('plugin:event|listen', { event: 'note-window-closed', target: { kind: 'Any' }, handler });
    }`);
    assert.ok(listening.ok, JSON.stringify(listening));
    const panel = await driver.getWindowHandle();
    // Besides the panel's: the hidden page holding the note windows' process.
    const before = await driver.getAllWindowHandles();

    const created = await inPage(driver, `async (ipc) => ipc.invoke('create_note_window',
      { noteId: 5, x: 40, y: 50, w: 260, h: 220, bgColor: '#fef08a', isTop: false })`);
    assert.deepEqual(created, { ok: null });
    const handles = await eventually(async () => {
      const all = await driver.getAllWindowHandles();
      return all.length === 3 ? all : null;
    });
    assert.ok(handles, 'the note window appears');
    const labels = await inPage(driver, `async (ipc) => ipc.invoke('plugin:window|get_all_windows', {})`);
    assert.deepEqual([...labels.ok].sort(), ['main', 'note-5']);

    await driver.switchTo().window(handles.find((h) => !before.includes(h)));
    const page = await eventually(() => driver.executeScript('return window.__VARU_IPC__ && [window.__VARU_IPC__.label, location.pathname + location.search]'));
    assert.deepEqual(page, ['note-5', '/note.html?id=5']);

    await driver.switchTo().window(panel);
    const again = await inPage(driver, `async (ipc) => ipc.invoke('create_note_window',
      { noteId: 5, x: 0, y: 0, w: 300, h: 300, bgColor: '', isTop: true })`);
    assert.deepEqual(again, { ok: null }, 'an open note only gets the focus');
    assert.equal((await driver.getAllWindowHandles()).length, 3);

    await inPage(driver, `async (ipc) => ipc.invoke('close_note_window', { noteId: 5 })`);
    const closed = await eventually(() => driver.executeScript('return window.__closed.length ? window.__closed : null'));
    assert.deepEqual(closed, [5]);
  });

  test('a note window with sizes and positions far off any desktop is still built', async () => {
    const { driver } = app;
    // A valid id: the note page closes a window whose id it refuses at once.
    const created = await inPage(driver, `async (ipc) => ipc.invoke('create_note_window',
      { noteId: 424242, x: -1e300, y: 1e300, w: -3, h: 1e12, bgColor: '', isTop: true })`);
    assert.deepEqual(created, { ok: null });
    const labels = await eventually(async () => {
      const answer = await inPage(driver, `async (ipc) => ipc.invoke('plugin:window|get_all_windows', {})`);
      return answer.ok?.includes('note-424242') ? answer.ok : null;
    });
    assert.ok(labels, 'the window note-424242 exists');
    await inPage(driver, `async (ipc) => ipc.invoke('close_note_window', { noteId: 424242 })`);
    const answer = await inPage(driver, `async (ipc) => ipc.invoke('debug_log', { message: 'still here' })`);
    assert.deepEqual(answer, { ok: null });
  });
});

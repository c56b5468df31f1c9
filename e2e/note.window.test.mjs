// The note window of the real program, used as a user would: typing, the
// title bar, keys, moving and resizing; results read back from notes.db and
// from the X windows.
import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';
import { startApp } from './support.mjs';
import { waitForPanel } from './panelSupport.mjs';
import { clickAt, clickElement, eventually, focus, noteRow, noteXWindow, openNote, pageSettings, setSettings, sleep } from './noteSupport.mjs';

let app;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

describe('the note window', () => {
  test('shows its note; typing is saved and the window title follows the text', async () => {
    app = await startApp();
    const win = await openNote(app, { id: 3, content: 'first line\nsecond', font_size: 16 });
    const area = await app.driver.findElement({ css: 'textarea.note-body' });
    assert.equal(await area.getAttribute('value'), 'first line\nsecond');
    assert.equal(await area.getCssValue('font-size'), '16px');
    assert.ok(await eventually(async () => (await noteXWindow(app, 100, 100)).title === 'first line… - 便签'));

    await focus(app, win);
    await clickAt(app, win.x + 120, win.y + 150);
    await app.x('key', 'ctrl+a');
    await app.x('type', '--delay', '30', 'hello there');
    assert.ok(await eventually(() => noteRow(app, 3)?.content === 'hello there', 5000), 'typed text in notes.db');
    assert.ok(await eventually(async () => (await noteXWindow(app, 100, 100)).title === 'hello ther… - 便签'));
  });

  test('a window for an id without a row inserts a default note and lists it as open', async () => {
    app = await startApp();
    await openNote(app, { id: 42, insert: false });
    const row = await eventually(() => noteRow(app, 42));
    assert.equal(row.content, '');
    assert.equal(row.is_delete, 0);
    assert.ok(await eventually(async () => (await pageSettings(app)).openNoteIds?.includes(42)));
  });

  test('Ctrl+Shift+P pins the note and keeps the window above, and again undoes both', async () => {
    app = await startApp();
    const win = await openNote(app, { id: 1, content: 'pin me' });
    await focus(app, win);
    await app.x('key', 'ctrl+shift+p');
    assert.ok(await eventually(() => noteRow(app)?.is_top === 1, 5000));
    assert.ok(await eventually(async () => (await noteXWindow(app, 100, 100)).keepAbove, 5000));
    await app.x('key', 'ctrl+shift+p');
    assert.ok(await eventually(() => noteRow(app)?.is_top === 0, 5000));
    assert.ok(await eventually(async () => !(await noteXWindow(app, 100, 100)).keepAbove, 5000));
  });

  test('a pin made elsewhere keeps the window above too', async () => {
    app = await startApp();
    const win = await openNote(app, { id: 1, content: 'pinned from the panel' });
    await app.switchToPanel();
    // what the panel's store broadcasts after it wrote is_top
    await app.driver.executeAsyncScript(`const done = arguments[0];
      window.__VARU_IPC__.invoke('plugin:event|emit', { event: 'note-updated', payload: { id: 1, patch: { is_top: 1, update_time: Date.now() } } }).then(done, done);`);
    assert.ok(await eventually(async () => (await app.windows()).find((w) => w.id === win.id)?.keepAbove, 5000), 'keep-above');
    await app.switchToNote(1);
    const title = await app.driver.executeScript('return document.querySelectorAll(".note-title .action-btn")[2].title');
    assert.equal(title, '取消置顶');
  });

  test('lock takes the drag region away from the title bar; a press there then moves nothing', async () => {
    app = await startApp();
    const win = await openNote(app, { id: 1, content: 'locked' });
    const dragRegion = () => app.driver.executeScript('return document.querySelector(".note-titlebar").hasAttribute("data-drag-region")');
    assert.equal(await dragRegion(), true);
    const lockButton = (await app.driver.findElements({ css: '.note-title .action-btn' }))[1];
    await lockButton.click();
    assert.ok(await eventually(() => noteRow(app)?.is_locked === 1, 5000));
    assert.equal(await dragRegion(), false);

    // a drag on the (now plain) title bar leaves the window where it is
    await app.x('mousemove', win.x + 150, win.y + 20);
    await app.x('mousedown', 1);
    await app.x('mousemove', win.x + 300, win.y + 200);
    await app.x('mouseup', 1);
    await sleep(800);
    const after = await noteXWindow(app, 100, 100);
    assert.deepEqual([after.x, after.y], [win.x, win.y]);
  });

  test('a window dragged by its title bar and resized writes its logical position and size', async () => {
    app = await startApp();
    const win = await openNote(app, { id: 1, content: 'move me' });
    await app.x('mousemove', win.x + 150, win.y + 20);
    await app.x('mousedown', 1);
    for (let step = 1; step <= 10; step++) {
      await app.x('mousemove', win.x + 150 + step * 20, win.y + 20 + step * 10);
      await sleep(30);
    }
    await app.x('mouseup', 1);
    const moved = await eventually(async () => {
      const row = noteRow(app);
      return row && row.pos_x !== 100 ? row : null;
    }, 5000);
    assert.ok(moved, 'a new position in notes.db');
    const windows = await app.windows();
    const now = windows.find((w) => w.id === win.id);
    assert.deepEqual([moved.pos_x, moved.pos_y], [now.x, now.y]);

    await app.x('windowsize', win.id, 340, 300);
    assert.ok(await eventually(() => noteRow(app)?.width === 340 && noteRow(app)?.height === 300, 5000), 'size in notes.db');
  });

  test('Escape hides the window and keeps it listed when minimise-to-tray is on', async () => {
    app = await startApp();
    const win = await openNote(app, { id: 5, content: 'hide me' });
    await setSettings(app, { minimizeToTray: true });
    await eventually(async () => (await pageSettings(app)).openNoteIds?.includes(5));
    await focus(app, win);
    await app.x('key', 'Escape');
    assert.ok(await eventually(async () => !(await app.windows()).some((w) => w.id === win.id && w.mapped), 5000));
    await sleep(500);
    await app.switchToPanel();
    assert.ok((await pageSettings(app)).openNoteIds.includes(5));
  });

  test('Escape closes the window and takes it off the list when minimise-to-tray is off; the last typing is saved', async () => {
    app = await startApp();
    const win = await openNote(app, { id: 6, content: '' });
    await setSettings(app, { minimizeToTray: false });
    await eventually(async () => (await pageSettings(app)).openNoteIds?.includes(6));
    await focus(app, win);
    await clickAt(app, win.x + 100, win.y + 120);
    await app.x('type', '--delay', '20', 'gone at once');
    // Escape as soon as the text is on screen, long before its 300 ms save.
    assert.ok(await eventually(() => app.driver.executeScript(
      'return document.querySelector("textarea.note-body").value === "gone at once"'), 3000), 'the typed text shows');
    await app.x('key', 'Escape');
    assert.ok(await eventually(async () => !(await app.windows()).some((w) => w.id === win.id), 5000), 'window closed');
    assert.equal(noteRow(app, 6).content, 'gone at once');
    await app.switchToPanel();
    assert.ok(await eventually(async () => !(await pageSettings(app)).openNoteIds.includes(6)));
  });

  test('the new button asks for a new note, which opens in a window of its own', async () => {
    app = await startApp();
    // the panel answers "new-note" once past its loading screen
    await waitForPanel(app);
    const win = await openNote(app, { id: 1, content: 'asks for more' });
    await clickElement(app, win, '.note-title .action-btn');
    const added = await eventually(() => app.notes().find((row) => row.id !== 1), 8000);
    assert.ok(added, 'a second row');
    assert.ok(await eventually(async () => (await app.windows()).some((w) => w.id !== win.id && w.title === '便签'
      && w.x === added.pos_x && w.y === added.pos_y), 8000), 'its window at the row\'s position');
  });

  test('"note-deleted" from another page closes the window', async () => {
    app = await startApp();
    const win = await openNote(app, { id: 8, content: 'bye' });
    await app.switchToPanel();
    await app.driver.executeAsyncScript(`const done = arguments[0];
      window.__VARU_IPC__.invoke('plugin:event|emit', { event: 'note-deleted', payload: { id: 8 } }).then(done, done);`);
    assert.ok(await eventually(async () => !(await app.windows()).some((w) => w.id === win.id), 5000));
  });
});

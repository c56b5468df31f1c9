// The note menu of the real program: opened with a right-click, its entries
// and pickers used with the pointer; results read back from notes.db, the X
// windows, files and the screen.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, test } from 'node:test';
import { startApp } from './support.mjs';
import {
  clickAt,
  clickElement,
  eventually,
  focus,
  noteRow,
  openMenu,
  openNote,
  pixel,
  setSettings,
  sleep,
  viewableRootChildren,
} from './noteSupport.mjs';

let app;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

const BIG = { x: 100, y: 60, w: 300, h: 560 };

describe('the note menu', () => {
  test('a right-click on the text opens the note menu, not the text area\'s own', async () => {
    app = await startApp();
    const win = await openNote(app, { id: 1, content: 'some text', ...BIG });
    const before = await viewableRootChildren(app);
    await openMenu(app, win);
    await sleep(300);
    const texts = await app.driver.executeScript(
      'return [...document.querySelectorAll(".context-menu .context-menu-item")].map((e) => e.textContent)',
    );
    assert.deepEqual(texts, [
      '锁定位置', '置顶便签', '切换为Todo模式', '背景颜色', '字号：14px', '字色', '字体', '复制文字', '克隆便签', '导出为文本', '删除便签',
    ]);
    assert.equal(await viewableRootChildren(app), before, 'no popup window of the web view\'s own');
    // a click elsewhere on the note closes it
    await clickAt(app, win.x + 250, win.y + 500);
    assert.ok(await eventually(() => app.driver.executeScript('return document.querySelector(".context-menu") === null'), 3000));
  });

  test('text to checklist and back', async () => {
    app = await startApp();
    const win = await openNote(app, { id: 1, content: 'milk\n\n  bread ', ...BIG });
    await openMenu(app, win);
    await clickElement(app, win, '.context-menu-item', '切换为Todo模式');
    assert.ok(await eventually(() => noteRow(app)?.mode === 'todo', 5000));
    assert.equal(noteRow(app).content, '[{"text":"milk","done":false},{"text":"bread","done":false}]');
    assert.ok(await eventually(() => app.driver.executeScript('return document.querySelectorAll(".todo-item").length === 2'), 3000));

    // tick milk, then back to text
    await clickElement(app, win, '.todo-checkbox');
    assert.ok(await eventually(() => noteRow(app)?.content === '[{"text":"milk","done":true},{"text":"bread","done":false}]', 5000));
    await openMenu(app, win, 150, 400);
    await clickElement(app, win, '.context-menu-item', '切换为文本模式');
    assert.ok(await eventually(() => noteRow(app)?.mode === 'normal', 5000));
    assert.equal(noteRow(app).content, '✓ milk\nbread');
    const area = await app.driver.findElement({ css: 'textarea.note-body' });
    assert.equal(await area.getAttribute('value'), '✓ milk\nbread');
  });

  test('a switch right after typing takes the typed lines and nothing writes the text back', async () => {
    app = await startApp();
    const win = await openNote(app, { id: 1, content: '', ...BIG });
    await focus(app, win);
    await clickAt(app, win.x + 100, win.y + 100);
    await app.x('type', 'one');
    await app.x('key', 'Return');
    await app.x('type', 'two');
    await openMenu(app, win);
    await clickElement(app, win, '.context-menu-item', '切换为Todo模式');
    await sleep(1200);
    assert.deepEqual(
      [noteRow(app).mode, noteRow(app).content],
      ['todo', '[{"text":"one","done":false},{"text":"two","done":false}]'],
    );
  });

  test('the colour picker writes bg_color and the card takes it with the opacity', async () => {
    app = await startApp();
    const win = await openNote(app, { id: 1, content: 'colour', ...BIG });
    await setSettings(app, { noteOpacity: 0.5 });
    await openMenu(app, win);
    await clickElement(app, win, '.context-menu-item', '背景颜色');
    const dots = await app.driver.executeScript('return [...document.querySelectorAll(".color-dot")].map((d) => d.title)');
    assert.equal(dots.length, 8);
    await clickElement(app, win, '.color-dot[title="天蓝"]');
    assert.ok(await eventually(() => noteRow(app)?.bg_color === '#93c5fd', 5000));
    const background = await app.driver.executeScript('return getComputedStyle(document.querySelector(".note-card")).backgroundColor');
    assert.equal(background.replace(/\s/g, ''), 'rgba(147,197,253,0.5)');
    assert.equal(await app.driver.executeScript('return document.querySelector(".color-picker-panel")'), null);
  });

  test('the two-click delete trashes the note and closes the window', async () => {
    app = await startApp();
    const win = await openNote(app, { id: 4, content: 'trash me', ...BIG });
    await openMenu(app, win);
    await clickElement(app, win, '.context-menu-item', '删除便签');
    assert.ok(await eventually(() => app.driver.executeScript(
      'return [...document.querySelectorAll(".context-menu-item")].some((e) => e.textContent === "再点一次确认删除")'), 2000));
    assert.equal(noteRow(app, 4).is_delete, 0);
    await clickElement(app, win, '.context-menu-item', '再点一次确认删除');
    assert.ok(await eventually(() => noteRow(app, 4)?.is_delete === 1, 5000));
    assert.ok(await eventually(async () => !(await app.windows()).some((w) => w.id === win.id), 5000), 'window closed');
  });

  test('clone opens a second window with the copied content, colour and size of a new note', async () => {
    app = await startApp();
    const win = await openNote(app, { id: 1, content: 'clone me', bg_color: '#fda4af', font_size: 18, ...BIG });
    await openMenu(app, win);
    await clickElement(app, win, '.context-menu-item', '克隆便签');
    const clone = await eventually(() => app.notes().find((row) => row.id !== 1), 5000);
    assert.ok(clone, 'a second row');
    assert.ok(await eventually(() => app.notes().find((row) => row.id === clone.id)?.content === 'clone me', 5000));
    const copy = app.notes().find((row) => row.id === clone.id);
    assert.deepEqual([copy.bg_color, copy.font_size, copy.width, copy.height, copy.is_top], ['#fda4af', 18, 260, 220, 0]);
    const second = await eventually(async () => (await app.windows()).find((w) => w.id !== win.id && w.title === 'clone me - 便签'), 8000);
    assert.ok(second, 'the clone\'s window, titled by its text');
    await app.switchToNote(clone.id);
    const area = await app.driver.findElement({ css: 'textarea.note-body' });
    assert.equal(await area.getAttribute('value'), 'clone me');
  });

  test('export writes the text file through the save dialog', async () => {
    app = await startApp();
    const win = await openNote(app, { id: 2, content: '导出 me', ...BIG });
    await openMenu(app, win);
    await clickElement(app, win, '.context-menu-item', '导出为文本');
    const dialog = await eventually(async () => (await app.windows()).find((w) => w.title === '导出便签'), 8000);
    assert.ok(dialog, 'the save dialog');
    const target = join(app.home, 'exported.txt');
    await app.x('windowactivate', '--sync', dialog.id);
    await sleep(300);
    await app.x('key', 'ctrl+a');
    await app.x('type', target);
    await sleep(200);
    await app.x('key', 'Return');
    assert.ok(await eventually(() => existsSync(target), 8000), 'the file exists');
    const bytes = readFileSync(target);
    assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
    const text = bytes.subarray(3).toString('utf8');
    assert.match(text, /^创建: .+\n更新: .+\n---\n导出 me$/);
  });
});

describe('the card on screen', () => {
  test('shows the note colour at its centre at opacity 1, and half of it over the window\'s white ground at 0.5', async () => {
    app = await startApp();
    const close = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 3);
    const first = await openNote(app, { id: 1, content: '', x: 900, y: 40, w: 300, h: 340 });
    // the centre of the card, clear of any text
    const centre = (win) => [win.x + 150, win.y + 170];
    const full = await eventually(async () => {
      const value = await pixel(app, ...centre(first));
      return close(value, [254, 240, 138]) ? value : null;
    }, 5000);
    assert.ok(full, `yellow at the centre: ${await pixel(app, ...centre(first))}`);
    await app.screenshot(join(app.home, 'opacity-1.png'));

    // Xvfb has no compositor, so nothing shows through a window: the card
    // fills it over an opaque white ground, and at half opacity shows half
    // its colour over that white, to the window's edge.
    await setSettings(app, { noteOpacity: 0.5 });
    const second = await openNote(app, { id: 2, content: '', x: 900, y: 420, w: 300, h: 340 });
    const half = await eventually(async () => {
      const value = await pixel(app, ...centre(second));
      return close(value, [254, 247, 196]) ? value : null;
    }, 5000);
    assert.ok(half, `half the yellow at the centre: ${await pixel(app, ...centre(second))}`);
    const edge = await pixel(app, second.x + 1, second.y + 170);
    assert.ok(close(edge, [254, 247, 196]), `edge ${edge}`);
  });
});

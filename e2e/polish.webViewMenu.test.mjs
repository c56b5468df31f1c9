// The web view's own right-click menu, driven with the real pointer: the
// panel's empty space opens no browser menu (back, forward, stop, reload),
// a text field still opens its editing menu, and a note window's own menu is
// unchanged.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { homeWithNotes, panelXWindow, sleep, withApp } from './panelSupport.mjs';
import { clickAt, openNote } from './noteSupport.mjs';

/** The toolkit's popup menus on screen (override-redirect windows of the popup menu type). */
async function popupMenus(app) {
  const tree = await app.xrun('xwininfo', ['-root', '-children']);
  const ids = tree.match(/^\s+0x[0-9a-f]+/gim)?.map((s) => s.trim()) ?? [];
  const menus = [];
  for (const id of ids) {
    try {
      if (!/IsViewable/.test(await app.xrun('xwininfo', ['-id', id]))) continue;
      const type = await app.xrun('xprop', ['-id', id, '_NET_WM_WINDOW_TYPE']);
      if (/_NET_WM_WINDOW_TYPE_(POPUP_)?MENU/.test(type)) menus.push(id);
    } catch { /* gone */ }
  }
  return menus;
}

/** The screen point of a page point of the panel. */
async function panelPoint(app, script) {
  const win = await panelXWindow(app);
  const point = await app.driver.executeScript(script);
  assert.ok(point, 'the point exists on the page');
  return { x: Math.round(win.x + point.x), y: Math.round(win.y + point.y) };
}

async function rightClickAndLook(app, { x, y }) {
  await clickAt(app, x, y, 3);
  await sleep(800);  // time for a menu to show, if one comes
  return popupMenus(app);
}

describe('the web view\'s own menu', () => {
  test('shows no browser entries on the panel\'s empty space and keeps the editing menu of a text field', async () => {
    await withApp({ home: homeWithNotes([{ content: 'one note' }]) }, async (app) => {
      // Below the one row of the list: space of the page that holds nothing.
      const empty = await panelPoint(app, `
        const r = document.querySelector('.tab-content').getBoundingClientRect();
        const x = r.left + r.width / 2, y = r.bottom - 30;
        const hit = document.elementFromPoint(x, y);
        return hit && !hit.closest('.note-item, button, input, select') ? { x, y } : null;`);
      assert.deepEqual(await rightClickAndLook(app, empty), [], 'no menu on the empty space');

      const search = await panelPoint(app, `
        const r = document.querySelector('.search-box input').getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`);
      const menus = await rightClickAndLook(app, search);
      assert.equal(menus.length, 1, 'the text field\'s editing menu');
      await app.x('key', 'Escape');
      await sleep(400);
      assert.deepEqual(await popupMenus(app), [], 'Escape closed it');
    });
  });

  test('a note window still opens its own menu and no other', async () => {
    await withApp({ home: homeWithNotes([{ content: 'x' }]) }, async (app) => {
      const win = await openNote(app, { id: 7, x: 60, y: 80 });
      await clickAt(app, win.x + 60, win.y + 100, 3);
      await sleep(800);
      assert.equal(await app.driver.executeScript('return document.querySelector(".context-menu") !== null'), true);
      assert.deepEqual(await popupMenus(app), []);
    });
  });
});

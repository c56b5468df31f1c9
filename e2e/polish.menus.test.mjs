// Where the panel's tabs open and where menus open near the window's edges,
// driven with the real pointer: each tab starts at its top; a menu opened in
// the bottom right corner shows every entry inside the window, in the panel
// list and in a note window.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  $$, answerConfirm, homeWithNotes, openTab, panelXWindow, rightClick, sleep, text, until_, withApp,
} from './panelSupport.mjs';
import { clickAt, clickElement, openNote } from './noteSupport.mjs';

const scrollTop = (app) => app.driver.executeScript(`return document.querySelector('.tab-content').scrollTop`);

/** The menu's box and its entries' boxes, in page pixels, with the viewport's size. */
// The menu pops open with a short animation; its boxes are read once that has ended.
function menuBoxes(app, css) {
  return app.driver.executeScript(
    `const menu = document.querySelector(arguments[0]);
     if (!menu) return null;
     return Promise.all(menu.getAnimations({ subtree: true }).map((a) => a.finished.catch(() => null))).then(() => {
     const box = (e) => { const r = e.getBoundingClientRect(); return { top: r.top, bottom: r.bottom, left: r.left, right: r.right }; };
     return { menu: box(menu), entries: [...menu.querySelectorAll('.context-menu-item')].map(box),
              scrolls: menu.scrollHeight > menu.clientHeight, width: innerWidth, height: innerHeight };
     });`,
    css);
}

function assertInside(boxes, what) {
  const { menu, width, height } = boxes;
  assert.ok(menu.top >= 0 && menu.left >= 0, `${what} starts inside: ${JSON.stringify(menu)}`);
  assert.ok(menu.bottom <= height && menu.right <= width, `${what} ends inside the ${width} x ${height} window: ${JSON.stringify(menu)}`);
}

const manyNotes = Array.from({ length: 200 }, (_, i) => ({ content: `note ${i}` }));

describe('tabs and menus near the edges', () => {
  test('each tab opens at its top, whatever another tab was scrolled to', async () => {
    await withApp({ home: homeWithNotes(manyNotes) }, async (app) => {
      await until_(async () => (await $$(app, '.note-item')).length > 0, 'the rows');
      const toBottom = () => app.driver.executeScript(
        `const s = document.querySelector('.tab-content'); s.scrollTop = s.scrollHeight; return s.scrollTop`);
      // settings, then notes, then trash, then settings again
      for (const [from, to] of [[1, 0], [0, 1], [0, 2], [1, 3]]) {
        await openTab(app, from);
        await sleep(300);
        assert.ok((await toBottom()) > 0, `tab ${from} scrolls`);
        await openTab(app, to);
        await sleep(300);
        assert.equal(await scrollTop(app), 0, `tab ${to} after tab ${from}`);
      }
    });
  });

  test('the list\'s item menu opened in the bottom right corner fits, and its delete entry can be clicked', async () => {
    await withApp({ home: homeWithNotes(manyNotes.slice(0, 12)) }, async (app) => {
      await until_(async () => (await $$(app, '.note-item')).length === 12, 'the rows');
      const win = await panelXWindow(app);
      // the lowest row still fully in view, near its right end
      const rect = await app.driver.executeScript(
        `const inView = [...document.querySelectorAll('.note-item')].map((e) => e.getBoundingClientRect()).filter((r) => r.bottom <= innerHeight);
         const r = inView[inView.length - 1]; return { x: r.right - 60, y: r.bottom - 8 };`);
      await clickAt(app, Math.round(win.x + rect.x), Math.round(win.y + rect.y), 3);
      const boxes = await until_(() => menuBoxes(app, '.panel-context-menu'), 'the item menu');
      assertInside(boxes, 'the item menu');
      assert.equal(boxes.scrolls, false);
      for (const entry of boxes.entries) assert.ok(entry.bottom <= boxes.height, 'every entry in view');
      await sleep(300);
      await clickElement(app, win, '.panel-context-menu .context-menu-item', await text('zh-CN', 'ctx.deleteNote'));
      await answerConfirm(app, false, await text('zh-CN', 'list.deleteConfirm'));
      assert.equal(app.notes().filter((n) => n.is_delete === 1).length, 0);
    });
  });

  test('in a note window the menu and its pickers opened in the bottom right corner stay inside it', async () => {
    await withApp({ home: homeWithNotes([{ content: 'x' }]) }, async (app) => {
      const win = await openNote(app, { id: 7, x: 300, y: 200 });
      await clickAt(app, win.x + win.width - 30, win.y + win.height - 30, 3);
      const boxes = await until_(() => menuBoxes(app, '.context-menu'), 'the note menu');
      assertInside(boxes, 'the note menu');
      // taller than the 220 px window: it fills it and scrolls to its last entry
      assert.equal(boxes.menu.top, 0);
      assert.equal(boxes.scrolls, true);
      const last = await app.driver.executeScript(
        `const m = document.querySelector('.context-menu'); m.scrollTop = m.scrollHeight;
         const r = m.querySelector('.context-menu-item:last-child').getBoundingClientRect(); return r.bottom <= innerHeight && r.top >= 0;`);
      assert.equal(last, true, 'the delete entry scrolls into view');

      // the font family picker, opened from that corner, is no taller than the window and inside it
      await app.driver.executeScript(
        `[...document.querySelectorAll('.context-menu .context-menu-item')].find((e) => e.textContent.includes(arguments[0])).scrollIntoView({ block: 'nearest' })`,
        await text('zh-CN', 'ctx.fontFamily'));
      await sleep(200);
      await clickElement(app, win, '.context-menu .context-menu-item', await text('zh-CN', 'ctx.fontFamily'));
      const picker = await until_(() => menuBoxes(app, '.font-family-panel'), 'the family picker');
      assertInside(picker, 'the family picker');
    });
  });
});

// The panel and a note window with the desktop's text made larger
// (GDK_DPI_SCALE, which zooms the pages): the windows as the X server has
// them, the boxes of the page's elements, and screenshots to look at.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, test } from 'node:test';
import { startApp } from './support.mjs';
import { $$, homeWithNotes, panelXWindow, sleep, until_, waitForPanel } from './panelSupport.mjs';

// Screenshots to look at; kept when VARU_KEEP_SHOTS is set (the folder is printed).
const shots = mkdtempSync(join(tmpdir(), 'varu-text-scale-'));
after(() => {
  if (process.env.VARU_KEEP_SHOTS) console.log(`screenshots in ${shots}`);
  else rmSync(shots, { recursive: true, force: true });
});

/** How the panel's header and tab bar are laid out: lines of each tab label, tops of the header's parts. */
function panelLayout(app) {
  return app.driver.executeScript(`
    const lines = (e) => {
      const range = document.createRange();
      range.selectNodeContents(e);
      return new Set(Array.from(range.getClientRects(), (r) => Math.round(r.top))).size;
    };
    const header = Array.from(document.querySelector('.panel-header').children, (e) => e.getBoundingClientRect());
    return {
      width: innerWidth,
      tabs: Array.from(document.querySelectorAll('.tab-btn'), (e) => [e.textContent, lines(e)]),
      headerTops: header.map((r) => Math.round(r.top + r.height / 2)),
      statsLines: lines(document.querySelector('.tab-bar-stats')),
    };`);
}

describe('larger text', () => {
  for (const scale of [1.5, 2]) {
    test(`at ${scale} times the panel's window grows with it and its header and tabs hold one line`, async () => {
      const app = await startApp({
        home: homeWithNotes([{ content: '买牛奶' }, { content: '写周报', is_top: 1 }]),
        env: { GDK_DPI_SCALE: String(scale) },
      });
      try {
        await waitForPanel(app);
        await until_(async () => (await $$(app, '.note-item')).length === 2, 'the rows');
        await sleep(300);
        const win = await panelXWindow(app);
        // 490 page pixels across at any scale; the height is held to the 1280 x 800 screen's work area.
        assert.equal(win.width, Math.round(490 * scale));
        assert.ok(win.height >= 640 && win.height <= 800 * 0.9, `height ${win.height}`);
        const layout = await panelLayout(app);
        assert.equal(layout.width, 490);
        assert.deepEqual(layout.tabs, [['便签', 1], ['设置', 1], ['回收站', 1], ['关于', 1]]);
        assert.equal(layout.statsLines, 1);
        assert.equal(new Set(layout.headerTops).size, 1, `header parts centred at ${layout.headerTops}`);
        await app.screenshot(join(shots, `panel-${scale}.png`), win.id);
      } finally {
        await app.stop();
      }
    });
  }

  test('in a screen too small for the grown panel, tab labels and header parts stay whole', async () => {
    const app = await startApp({
      home: homeWithNotes([{ content: '买牛奶', is_top: 1 }]),
      env: { GDK_DPI_SCALE: '2' },
      screenSize: { width: 640, height: 480 },
    });
    try {
      await waitForPanel(app);
      await until_(async () => (await $$(app, '.note-item')).length === 1, 'the row');
      await sleep(300);
      const layout = await panelLayout(app);
      assert.ok(layout.width < 490, `the page is ${layout.width} wide`);
      assert.deepEqual(layout.tabs, [['便签', 1], ['设置', 1], ['回收站', 1], ['关于', 1]]);
      // The parts may take a second row, but none of them breaks inside.
      const parts = await app.driver.executeScript(`
        return Array.from(document.querySelectorAll('.sort-select, .new-btn, .sort-dir-btn'),
          (e) => e.getBoundingClientRect().height);`);
      for (const height of parts) assert.ok(height < 40, `a header part ${height} tall`);
      const tabRight = await app.driver.executeScript(
        `return Math.max(...Array.from(document.querySelectorAll('.tab-btn'), (e) => e.getBoundingClientRect().right))`);
      assert.ok(tabRight <= layout.width, 'every tab inside the page');
      await app.screenshot(join(shots, 'panel-small-2.png'), (await panelXWindow(app)).id);
    } finally {
      await app.stop();
    }
  });

  test('at 1.5 times a note window keeps its title bar, and its menu stays inside it and scrolls to its last entry', async () => {
    const app = await startApp({
      home: homeWithNotes([{ content: '买牛奶', width: 260, height: 220 }]),
      env: { GDK_DPI_SCALE: '1.5' },
    });
    try {
      await waitForPanel(app);
      await app.driver.executeScript(`document.querySelector('.note-item').click()`);
      const win = await until_(async () => (await app.windows()).find((w) => w.title.startsWith('买牛奶') && w.mapped),
        'the note window');
      await sleep(800);
      await app.switchToNote(1);
      const bar = await app.driver.executeScript(`
        return Array.from(document.querySelectorAll('.note-titlebar button'), (e) => {
          const r = e.getBoundingClientRect();
          return [r.left, r.right, r.top, innerWidth];
        });`);
      assert.equal(bar.length, 4);
      for (const [left, right, top, width] of bar) assert.ok(left >= 0 && right <= width && top >= 0, 'a title-bar button inside');

      await app.x('mousemove', '--sync', win.x + win.width / 2, win.y + win.height / 2);
      await app.x('click', 3);
      const menu = await until_(() => app.driver.executeScript(`
        const m = document.querySelector('.context-menu');
        if (!m) return null;
        const r = m.getBoundingClientRect();
        m.scrollTop = m.scrollHeight;
        const items = m.querySelectorAll('.context-menu-item');
        const last = items[items.length - 1].getBoundingClientRect();
        return { left: r.left, right: r.right, bottom: r.bottom, width: innerWidth, height: innerHeight,
          lastBottom: last.bottom };`), 'the note menu');
      assert.ok(menu.left >= 0 && menu.right <= menu.width + 0.5, `menu from ${menu.left} to ${menu.right} in ${menu.width}`);
      assert.ok(menu.bottom <= menu.height + 0.5);
      assert.ok(menu.lastBottom <= menu.bottom + 0.5, 'the last entry scrolled into the menu');
      await app.screenshot(join(shots, 'note-menu-1.5.png'), 'root');
    } finally {
      await app.stop();
    }
  });
});

// Screenshots of every tab of the panel window at its start size, light and
// dark, checked for the theme's background colours where the page shows them.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { startApp } from './support.mjs';
import { $$, By, DAY_MS, homeWithNotes, openTab, panelXWindow, sleep, until_, waitForPanel } from './panelSupport.mjs';

const SHOTS = process.env.VARU_SHOTS ?? join(process.env.TMPDIR ?? '/tmp', 'varu-panel-shots');

const THEME = {
  light: { warm: [0xfa, 0xf7, 0xf2], header: [0xff, 0xfd, 0xf7] },
  dark: { warm: [0x1e, 0x1a, 0x14], header: [0x25, 0x20, 0x19] },
};

function pixel(file, x, y) {
  const out = execFileSync('convert', [file, '-crop', `1x1+${x}+${y}`, '-depth', '8', 'txt:-'], { encoding: 'utf8' });
  const match = /\((\d+),(\d+),(\d+)/.exec(out.split('\n')[1] ?? '');
  if (!match) throw new Error(`no pixel in ${out}`);
  return match.slice(1, 4).map(Number);
}

test('every tab at 490 x 640, light and dark, shows the theme\'s backgrounds', async () => {
  mkdirSync(SHOTS, { recursive: true });
  const now = Date.now();
  const home = homeWithNotes([
    { content: '买菜：牛奶、鸡蛋、面包', is_top: 1, bg_color: '#fda4af' },
    { content: '[{"text":"写周报","done":true},{"text":"回邮件","done":false}]', mode: 'todo', bg_color: '#86efac' },
    { content: 'A long line that goes on and on so that the row has to cut it with an ellipsis at its end', bg_color: '#93c5fd' },
    { content: '' },
    { content: '旧便签', is_delete: 1, update_time: now - 28 * DAY_MS },
  ]);
  const app = await startApp({ home });
  try {
    await waitForPanel(app);
    const win = await panelXWindow(app);
    assert.deepEqual([win.width, win.height], [490, 640]);

    for (const mode of ['light', 'dark']) {
      if (mode === 'dark') {
        await openTab(app, 1);
        const card = (await until_(async () => (await $$(app, '.settings-card'))[3], 'the appearance card'));
        await (await card.findElement(By.css('select option[value="dark"]'))).click();
        await until_(() => app.driver.executeScript(`return document.documentElement.classList.contains('dark')`), 'the dark class');
      }
      for (const [index, name] of ['notes', 'settings', 'trash', 'about'].entries()) {
        await openTab(app, index);
        await sleep(500); // transitions settle
        const file = join(SHOTS, `panel-${name}-${mode}.png`);
        await app.screenshot(file, win.id);
        const bar = await app.driver.executeScript(`const r = document.querySelector('.tab-bar').getBoundingClientRect(); return [r.right, r.top]`);
        const colours = THEME[mode];
        assert.deepEqual(pixel(file, 5, 635), colours.warm, `${name} ${mode}: page background`);
        assert.deepEqual(pixel(file, Math.round(bar[0]) - 3, Math.round(bar[1]) + 2), colours.header, `${name} ${mode}: tab bar`);
      }
    }
  } finally {
    await app.stop();
  }
});

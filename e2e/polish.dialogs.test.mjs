// The panel's questions and messages are the host's own boxes on the panel
// window, answered as a person would (Escape, Return, a click); and the dark
// mode reaches the list's check boxes and the drop-down lists, read back from
// the screen.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { join } from 'node:path';
import {
  $, $$, answerConfirm, click, dialogWindow, homeWithNotes, openTab, panelXWindow, pointerClick, sleep, text, until_,
  waitForMessage, withApp,
} from './panelSupport.mjs';
import { clickAt, pixel } from './noteSupport.mjs';

/** The box's title and the X window it belongs to. */
async function boxFacts(app, box) {
  const props = await app.xrun('xprop', ['-id', box.id, '_NET_WM_NAME']);
  const title = /_NET_WM_NAME\(UTF8_STRING\) = "(.*)"/.exec(props)?.[1];
  return { title, owner: Number(box.owner) };
}

async function geometry(app, id) {
  const info = await app.xrun('xwininfo', ['-id', id]);
  const number = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)?.[1]);
  return { x: number('Absolute upper-left X'), y: number('Absolute upper-left Y'), width: number('Width'), height: number('Height') };
}

const near = (actual, expected, tolerance = 14) => actual.every((v, i) => Math.abs(v - expected[i]) <= tolerance);
const luminance = ([r, g, b]) => 0.2126 * r + 0.7152 * g + 0.0722 * b;

describe('the host\'s boxes and the dark mode', () => {
  test('a deletion question is a modal box on the panel: Escape cancels, Return deletes, and so does a click on OK', async () => {
    await withApp({ home: homeWithNotes([{ content: 'first' }, { content: 'second' }]) }, async (app) => {
      const panel = await panelXWindow(app);
      const question = await text('zh-CN', 'list.deleteConfirm');

      await click(app, '.note-item-del');
      const box = await until_(() => dialogWindow(app), 'the question box');
      assert.deepEqual(await boxFacts(app, box), { title: 'Varu Notes', owner: Number(panel.id) });
      await answerConfirm(app, false, question);
      await sleep(300);
      assert.deepEqual(app.notes().map((n) => n.is_delete), [0, 0]);

      await click(app, '.note-item-del');
      await answerConfirm(app, true, question);
      await until_(() => app.notes().filter((n) => n.is_delete === 1).length === 1, 'one note trashed');

      // The OK button is the right half of the box's button row.
      await click(app, '.note-item-del');
      const second = await until_(() => dialogWindow(app), 'the next question box');
      const at = await geometry(app, second.id);
      await clickAt(app, Math.round(at.x + at.width * 0.75), at.y + at.height - 14);
      await until_(() => app.notes().every((n) => n.is_delete === 1), 'both notes trashed');
      assert.equal(await dialogWindow(app), null);
    });
  });

  test('a message is a box on the panel, titled with the product name, closed by Return', async () => {
    await withApp({ home: homeWithNotes([{ content: 'x' }]) }, async (app) => {
      const panel = await panelXWindow(app);
      await openTab(app, 3);
      await click(app, '.about-page button');
      await waitForMessage(app, await text('zh-CN', 'about.checkUpdatePlaceholder'));
      const box = await until_(() => dialogWindow(app), 'the message box');
      assert.deepEqual(await boxFacts(app, box), { title: 'Varu Notes', owner: Number(panel.id) });
      const size = await geometry(app, box.id);
      assert.ok(size.width >= 300 && size.height >= 110, `room around the text: ${JSON.stringify(size)}`);
      await app.x('windowactivate', '--sync', box.id);
      await sleep(200);
      await app.x('key', 'Return');
      await until_(async () => (await dialogWindow(app)) === null, 'the box closed');
    });
  });

  test('check boxes and the sort drop-down\'s list take the colours of the chosen mode', async () => {
    const modes = [
      // mode, unticked box inside (--c-bg-warm), ticked box (--c-accent), the list dark or light
      ['dark', [0x1e, 0x1a, 0x14], [0xc4, 0x95, 0x3a], (l) => l < 90],
      ['light', [0xfa, 0xf7, 0xf2], [0xd4, 0xa8, 0x53], (l) => l > 180],
    ];
    await withApp({ home: homeWithNotes([{ content: 'one' }, { content: 'two' }, { content: 'three' }]) }, async (app) => {
      for (const [mode, unticked, ticked, listLooks] of modes) {
        await openTab(app, 1);
        await click(app, `option[value="${mode}"]`);
        await until_(async () => (await app.driver.executeScript('return document.documentElement.classList.contains("dark")')) === (mode === 'dark'), mode);
        await openTab(app, 0);
        const checks = await until_(async () => ((await $$(app, '.note-item-check')).length === 3 ? $$(app, '.note-item-check') : null), 'the rows');
        await checks[0].click();
        await checks[2].click();
        await until_(async () => (await $$(app, '.note-item.selected')).length === 2, 'two rows selected');
        await app.driver.executeScript('document.activeElement?.blur()');
        await sleep(400);
        const panel = await panelXWindow(app);
        await app.screenshot(join(app.home, `panel-${mode}.png`), panel.id);

        const boxes = await app.driver.executeScript(
          `return [...document.querySelectorAll('.note-item-check')].map((e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })`);
        // inside the box, clear of its tick
        const inside = ([left, top]) => [Math.round(panel.x + left + 3), Math.round(panel.y + top + 3)];
        const tickedPixel = await pixel(app, ...inside(boxes[0]));
        assert.ok(near(tickedPixel, ticked), `${mode}: the ticked box is the accent, not ${tickedPixel}`);
        const untickedPixel = await pixel(app, ...inside(boxes[1]));
        assert.ok(near(untickedPixel, unticked), `${mode}: the unticked box is the page's colour, not ${untickedPixel}`);

        // The list opens below the drop-down; its lower entries are sampled at their right end, clear of the text.
        const select = await $(app, '.sort-box select');
        const rect = await app.driver.executeScript('const r = arguments[0].getBoundingClientRect(); return [r.left, r.top, r.width, r.height]', select);
        await pointerClick(app, select);
        await sleep(800);
        await app.screenshot(join(app.home, `sort-${mode}.png`));
        const x = Math.round(panel.x + rect[0] + rect[2] - 8);
        const below = Math.round(panel.y + rect[1] + rect[3]);
        const samples = [];
        for (const dy of [32, 40, 48, 56, 62]) samples.push(luminance(await pixel(app, x, below + dy)));
        samples.sort((a, b) => a - b);
        assert.ok(listLooks(samples[2]), `${mode}: the open list's background, luminance ${samples.join(', ')}`);
        await app.x('key', 'Escape');
        await sleep(300);
        await click(app, '.batch-actions button:last-child');
      }
    });
  });
});

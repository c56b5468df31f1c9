// A note window hidden with its menu or a picker open comes back without it.
import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';
import { startApp } from './support.mjs';
import { $$, clickNth, until_, waitForPanel } from './panelSupport.mjs';
import { clickElement, eventually, focus, noteXWindow, openMenu, openNote, sleep } from './noteSupport.mjs';

let app;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

const openOverlays = () => app.driver.executeScript('return document.querySelectorAll(".context-menu-base").length');

describe('hiding a note window', () => {
  const cases = [
    { name: 'the note menu', open: async (win) => openMenu(app, win) },
    {
      name: 'the colour picker',
      open: async (win) => {
        await openMenu(app, win);
        await clickElement(app, win, '.context-menu-item', '背景颜色');
        assert.ok(await eventually(() => app.driver.executeScript('return document.querySelector(".color-picker-panel") !== null'), 3000));
      },
    },
  ];
  for (const { name, open } of cases) {
    test(`with ${name} open: Escape hides it, and the panel shows the window again without it`, async () => {
      app = await startApp();
      await waitForPanel(app);
      const win = await openNote(app, { id: 1, content: 'menu then hide' });
      await focus(app, win);
      await open(win);
      assert.ok((await openOverlays()) > 0);

      await app.x('key', 'Escape');
      assert.ok(await eventually(async () => !(await app.windows()).some((w) => w.id === win.id && w.mapped), 5000), 'hidden');

      // shown again from the panel's list, as a person would
      await app.switchToPanel();
      await until_(async () => (await $$(app, '.note-item')).length === 1, 'the listed note');
      await clickNth(app, '.note-item', 0);
      await noteXWindow(app, win.x, win.y);
      await app.switchToNote(1);
      await sleep(300);
      assert.equal(await openOverlays(), 0, 'the window came back with its menu open');
    });
  }
});

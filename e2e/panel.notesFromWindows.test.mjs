// Notes made from a note window (its menu's clone, its title bar's new
// button) reach the panel's list and count at once, not at a later reload:
// notes.db is watched for the new row, then the panel's page for its entry.
import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';
import { startApp } from './support.mjs';
import { clickElement, eventually, openMenu, openNote } from './noteSupport.mjs';
import { homeWithNotes, waitForPanel } from './panelSupport.mjs';

let app;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

const PANEL_LISTING_MS = 1000;

/** The ids the panel lists and the count its tab bar shows, read in the panel's page. */
async function panelListing() {
  await app.switchToPanel();
  return app.driver.executeScript(
    `return {
       ids: [...document.querySelectorAll('.note-item')].map((e) => Number(e.dataset.noteId)).sort((a, b) => a - b),
       count: document.querySelector('.tab-bar-stats')?.textContent ?? '',
     }`,
  );
}

async function expectListedSoon(ids) {
  const count = `${ids.length} 条`;
  const listed = await eventually(async () => {
    const seen = await panelListing();
    return JSON.stringify(seen.ids) === JSON.stringify(ids) && seen.count.startsWith(count) ? seen : null;
  }, PANEL_LISTING_MS);
  assert.ok(listed, `the panel lists ${ids} with "${count}" within ${PANEL_LISTING_MS} ms; it shows ${JSON.stringify(await panelListing())}`);
}

describe('a note made in a note window', () => {
  for (const [name, make] of [
    ['a clone from the note menu', async (win) => {
      await openMenu(app, win);
      await clickElement(app, win, '.context-menu-item', '克隆便签');
    }],
    ['the new button of the title bar', async (win) => {
      await clickElement(app, win, '.action-btn[title="新建便签"]');
    }],
  ]) {
    test(`${name} is in the panel's list and count within a second of its row`, async () => {
      app = await startApp({ home: homeWithNotes([{ id: 1, content: 'first', pos_x: 100, pos_y: 80 }]) });
      await waitForPanel(app);
      await expectListedSoon([1]);
      const win = await openNote(app, { id: 1, insert: false, x: 100, y: 80, w: 300, h: 400 });
      await make(win);
      const made = await eventually(() => app.notes().find((row) => row.id !== 1 && row.is_delete === 0), 8000);
      assert.ok(made, 'a second row in notes.db');
      await expectListedSoon([1, made.id]);
    });
  }
});

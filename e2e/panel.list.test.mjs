// The panel's notes tab driven as a user would: the first start, new notes,
// typing in a note window, search, sort, the item menu and batch deletion.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  $, $$, By, answerConfirm, click, clickNth, homeWithNotes, noteHandleCount, pointerClick, rightClick, storedSettings, text, texts, until_,
  waitFor,
  withApp,
} from './panelSupport.mjs';

const HOUR = 60 * 60 * 1000;

const rowTexts = (app) => texts(app, '.note-item .note-item-text');

describe('the notes tab', () => {
  test('a first start on an empty database ends in the empty list, whose button creates a note with its window', async () => {
    await withApp({}, async (app) => {
      assert.deepEqual(await texts(app, '.empty-state-title'), [await text('zh-CN', 'list.empty')]);
      assert.deepEqual(app.notes(), []);
      assert.equal(await noteHandleCount(app), 0);

      await click(app, '.empty-state-btn');
      const [row] = await until_(() => (app.notes().length === 1 ? app.notes() : null), 'the new row');
      assert.equal(row.is_delete, 0);
      await until_(async () => (await noteHandleCount(app)) === 1, 'the note window');
      await app.switchToNote(row.id);
      await app.switchToPanel();
      assert.equal((await $$(app, '.note-item')).length, 1);
      assert.deepEqual((await until_(async () => {
        const ids = (await storedSettings(app))?.openNoteIds;
        return ids?.length ? ids : null;
      }, 'the open-note list')), [row.id]);
    });
  });

  test('the header\'s new button adds a note and opens its window; the list follows typing there at once', async () => {
    await withApp({ home: homeWithNotes([{ content: 'first' }]) }, async (app) => {
      await click(app, '.new-btn');
      const added = await until_(() => app.notes().find((n) => n.id !== 1), 'the new row');
      await until_(async () => (await noteHandleCount(app)) === 1, 'the note window');
      await until_(async () => (await $$(app, '.note-item')).length === 2, 'two rows');

      await app.switchToNote(added.id);
      const body = await waitFor(app, 'textarea.note-body');
      await body.click();
      await body.sendKeys('typed in the window');
      await app.switchToPanel();
      await until_(async () => (await rowTexts(app)).includes('typed in the window'), 'the typed text in the list');
      await until_(() => app.notes().find((n) => n.id === added.id)?.content === 'typed in the window', 'the saved row');
    });
  });

  test('search filters the rows and marks every match; clearing it shows all again', async () => {
    await withApp({ home: homeWithNotes([{ content: 'Buy milk' }, { content: 'Call mom' }, { content: 'MILK tea and milk' }]) }, async (app) => {
      const input = await $(app, '.search-box input');
      await input.sendKeys('milk');
      await until_(async () => (await $$(app, '.note-item')).length === 2, 'two matching rows');
      assert.deepEqual((await texts(app, '.search-highlight')).sort(), ['MILK', 'milk', 'milk']);
      assert.deepEqual(await texts(app, '.tab-bar-stats'), [await text('zh-CN', 'stats.total', { count: 3 })]);

      await click(app, '.search-clear');
      await until_(async () => (await $$(app, '.note-item')).length === 3, 'every row');
      assert.deepEqual(await texts(app, '.search-highlight'), []);

      await (await $(app, '.search-box input')).sendKeys('zebra');
      await until_(async () => (await texts(app, '.empty-state-title'))[0] === (await text('zh-CN', 'list.noMatch')), 'the no-match state');
      assert.equal((await $$(app, '.empty-state-btn')).length, 0);
    });
  });

  test('sorting by content ascending keeps pinned notes first', async () => {
    const now = Date.now();
    const home = homeWithNotes([
      { content: 'banana', update_time: now - 1 * HOUR },
      { content: 'apple', update_time: now - 2 * HOUR },
      { content: 'cherry', is_top: 1, update_time: now - 3 * HOUR },
      { content: 'date', update_time: now - 4 * HOUR },
    ]);
    await withApp({ home }, async (app) => {
      assert.deepEqual(await rowTexts(app), ['cherry', 'banana', 'apple', 'date']);
      await click(app, 'select.sort-select option[value="content"]');
      await until_(async () => (await rowTexts(app)).join() === 'cherry,date,banana,apple', 'content, descending');
      await click(app, '.sort-dir-btn');
      await until_(async () => (await rowTexts(app)).join() === 'cherry,apple,banana,date', 'content, ascending');
    });
  });

  test('pinning from the item menu stores the flag, moves the note up and counts it', async () => {
    const now = Date.now();
    await withApp({ home: homeWithNotes([{ content: 'newer', update_time: now }, { content: 'older', update_time: now - HOUR }]) }, async (app) => {
      assert.deepEqual(await rowTexts(app), ['newer', 'older']);
      const rows = await $$(app, '.note-item');
      await rightClick(app, rows[1]);
      const entries = await until_(async () => {
        const found = await app.driver.findElements(By.css('.panel-context-menu .context-menu-item'));
        return found.length ? found : null;
      }, 'the item menu');
      assert.equal(await entries[0].getText(), await text('zh-CN', 'ctx.pin'));
      await entries[0].click();
      await until_(() => app.notes().find((n) => n.content === 'older')?.is_top === 1, 'the stored pin');
      await until_(async () => (await rowTexts(app)).join() === 'older,newer', 'the pinned note first');
      const stats = `${await text('zh-CN', 'stats.total', { count: 2 })} · ${await text('zh-CN', 'stats.pinned', { count: 1 })}`;
      assert.deepEqual(await texts(app, '.tab-bar-stats'), [stats]);
      assert.equal((await $$(app, '.panel-context-menu')).length, 0);
    });
  });

  test('the item menu\'s colour entry opens the colour panel, whose dot recolours the note', async () => {
    await withApp({ home: homeWithNotes([{ content: 'paint me', bg_color: '#fef08a' }]) }, async (app) => {
      await rightClick(app, await $(app, '.note-item-text'));
      const entries = await until_(async () => {
        const found = await app.driver.findElements(By.css('.panel-context-menu .context-menu-item'));
        return found.length ? found : null;
      }, 'the item menu');
      await pointerClick(app, entries[1]);
      const dots = await until_(async () => {
        const found = await app.driver.findElements(By.css('.panel-color-picker .color-dot'));
        return found.length === 8 ? found : null;
      }, 'the colour panel');
      assert.equal((await app.driver.findElements(By.css('.panel-context-menu'))).length, 0);
      await pointerClick(app, dots[3]);
      await until_(() => app.notes()[0].bg_color === '#93c5fd', 'the stored colour');
      await until_(async () => (await app.driver.findElements(By.css('.panel-color-picker'))).length === 0, 'the panel closed');
    });
  });

  test('select-all then batch delete: Cancel changes nothing, OK trashes every note and closes its window', async () => {
    await withApp({ home: homeWithNotes([{ content: 'one' }, { content: 'two' }, { content: 'three' }]) }, async (app) => {
      // open two of the windows by clicking their rows
      for (const index of [0, 1]) {
        await clickNth(app, '.note-item', index);
        await until_(async () => (await noteHandleCount(app)) === index + 1, `window ${index + 1}`);
      }
      await app.switchToPanel();
      await click(app, '.batch-bar-empty button');
      assert.deepEqual(await texts(app, '.batch-count'), [await text('zh-CN', 'list.selected', { count: 3 })]);

      const question = await text('zh-CN', 'list.batchDeleteConfirm', { count: 3 });
      await click(app, '.batch-del');
      await answerConfirm(app, false, question);
      assert.deepEqual(app.notes().map((n) => n.is_delete), [0, 0, 0]);
      assert.equal((await $$(app, '.note-item.selected')).length, 3);

      await click(app, '.batch-del');
      await answerConfirm(app, true, question);
      await until_(() => app.notes().every((n) => n.is_delete === 1), 'every row trashed');
      await until_(async () => (await noteHandleCount(app)) === 0, 'the windows closed');
      await until_(async () => (await texts(app, '.empty-state-title'))[0] === (await text('zh-CN', 'list.empty')), 'the empty list');
      await until_(async () => (await storedSettings(app))?.openNoteIds?.length === 0, 'the open-note list emptied');
    });
  });
});

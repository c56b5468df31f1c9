// The trash tab driven as a user would: countdowns, restore (which reopens the
// note's window), delete for good, one by one and all at once.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  $$, DAY_MS, answerConfirm, click, clickNth, homeWithNotes, noteHandleCount, storedSettings, text, texts, until_,
  withApp,
} from './panelSupport.mjs';

const HOUR = 60 * 60 * 1000;

async function openTrash(app) {
  const tabs = await $$(app, '.tab-btn');
  await tabs[2].click();
  await until_(async () => (await $$(app, '.trash-list')).length === 1, 'the trash tab');
}

const zh = (key, params) => text('zh-CN', key, params);

describe('the trash tab', () => {
  test('lists trashed notes newest first with their countdowns; the header sort changes nothing', async () => {
    const now = Date.now();
    const home = homeWithNotes([
      { content: 'live note' },
      { content: 'old', is_delete: 1, update_time: now - 27 * DAY_MS - HOUR },
      { content: 'fresh', is_delete: 1, update_time: now - 60_000 },
      { content: 'last day', is_delete: 1, update_time: now - 29 * DAY_MS - HOUR },
    ]);
    await withApp({ home }, async (app) => {
      await openTrash(app);
      await until_(async () => (await $$(app, '.trash-item')).length === 3, 'three trash rows');
      assert.deepEqual(await texts(app, '.trash-item .note-item-text'), ['fresh', 'old', 'last day']);
      assert.deepEqual(await texts(app, '.trash-countdown'), [
        `· ${await zh('trash.deleteInDays', { days: 30 })}`,
        `· ${await zh('trash.deleteInDays', { days: 3 })}`,
        `· ${await zh('trash.deleteIn1Day')}`,
      ]);
      const urgent = await app.driver.executeScript(
        `return Array.from(document.querySelectorAll('.trash-countdown'), (e) => e.classList.contains('urgent'))`);
      assert.deepEqual(urgent, [false, true, true]);
      assert.deepEqual(await texts(app, '.search-box input'), ['']);
      assert.equal((await $$(app, '.new-btn')).length, 0);

      await click(app, '.sort-dir-btn');
      await click(app, 'select.sort-select option[value="content"]');
      assert.deepEqual(await texts(app, '.trash-item .note-item-text'), ['fresh', 'old', 'last day']);
      assert.equal((await $$(app, '.search-highlight')).length, 0);
    });
  });

  test('restore asks, reopens the note\'s window, lists it again and drops it from the trash', async () => {
    const home = homeWithNotes([{ content: 'kept' }, { content: 'comes back', is_delete: 1, update_time: Date.now() - DAY_MS }]);
    await withApp({ home }, async (app) => {
      await openTrash(app);
      await until_(async () => (await $$(app, '.trash-item')).length === 1, 'the trash row');
      await click(app, '.trash-actions button');
      await answerConfirm(app, false, await zh('trash.restoreConfirm'));
      assert.equal(app.notes()[1].is_delete, 1);

      await click(app, '.trash-actions button');
      await answerConfirm(app, true);
      await until_(() => app.notes()[1].is_delete === 0, 'the restored row');
      await until_(async () => (await noteHandleCount(app)) === 1, 'the reopened window');
      await app.switchToNote(2);
      await app.switchToPanel();
      await until_(async () => (await $$(app, '.trash-item')).length === 0, 'the trash without it');
      assert.deepEqual(await texts(app, '.empty-state-title'), [await zh('trash.empty')]);
      assert.deepEqual((await storedSettings(app)).openNoteIds, [2]);

      await (await $$(app, '.tab-btn'))[0].click();
      await until_(async () => (await texts(app, '.note-item-text'))[0] === 'comes back', 'first in the notes list');
    });
  });

  test('delete for good removes a row; empty trash asks with the count of every row and removes them all', async () => {
    const now = Date.now();
    const home = homeWithNotes([
      { content: 'live' },
      { content: 'gone one', is_delete: 1, update_time: now - HOUR },
      { content: 'gone two', is_delete: 1, update_time: now - 2 * HOUR },
      { content: 'gone three', is_delete: 1, update_time: now - 3 * HOUR },
    ]);
    await withApp({ home }, async (app) => {
      await openTrash(app);
      await until_(async () => (await $$(app, '.trash-item')).length === 3, 'three rows');
      await click(app, '.trash-item .perm-del');
      await answerConfirm(app, true, await zh('trash.permDeleteConfirm'));
      await until_(() => app.notes().length === 3, 'the row deleted from notes.db');
      assert.ok(!app.notes().some((n) => n.content === 'gone one'));
      await until_(async () => (await $$(app, '.trash-item')).length === 2, 'two rows left');

      // a search that hides one row does not shrink what emptying removes
      await (await $$(app, '.search-box input'))[0].sendKeys('two');
      await until_(async () => (await $$(app, '.trash-item')).length === 1, 'one matching row');
      await click(app, '.batch-empty-trash');
      await answerConfirm(app, true, await zh('trash.emptyTrashConfirm', { count: 2 }));
      await until_(() => app.notes().length === 1, 'only the live note left');
      assert.equal(app.notes()[0].content, 'live');
      await until_(async () => (await texts(app, '.empty-state-title'))[0] === (await zh('trash.empty')), 'the empty trash');
    });
  });

  test('selection restores several notes in one go', async () => {
    const home = homeWithNotes([
      { content: 'a', is_delete: 1 }, { content: 'b', is_delete: 1 }, { content: 'c', is_delete: 1 },
    ]);
    await withApp({ home }, async (app) => {
      await openTrash(app);
      await until_(async () => (await $$(app, '.trash-item')).length === 3, 'three rows');
      for (const index of [0, 2]) await clickNth(app, '.trash-item .note-item-check', index);
      assert.deepEqual(await texts(app, '.batch-count'), [await zh('list.selected', { count: 2 })]);
      await click(app, '.batch-actions button');
      await answerConfirm(app, true, await zh('trash.batchRestoreConfirm', { count: 2 }));
      await until_(() => app.notes().filter((n) => n.is_delete === 0).length === 2, 'two rows restored');
      await until_(async () => (await $$(app, '.trash-item')).length === 1, 'one row left');
      await until_(async () => (await noteHandleCount(app)) === 2, 'both windows reopened');
    });
  });
});

// Open note windows across an overwrite restore made in the panel's settings
// page through the real file dialog: what the windows show, what a key typed
// afterwards writes, and what notes.db holds.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, test } from 'node:test';
import { startApp } from './support.mjs';
import { $$, answerFileDialog, click, dismissMessage, openTab, text, until_, waitForPanel } from './panelSupport.mjs';
import { bridgeSql, clickAt, eventually, focus, noteRow, openNote, pageSettings, sleep } from './noteSupport.mjs';

let app;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

const shownText = () => app.driver.executeScript('return document.querySelector("textarea.note-body")?.value ?? null');

async function typeAtEnd(win, keys) {
  await focus(app, win);
  await clickAt(app, win.x + 120, win.y + 150);
  await app.x('key', 'ctrl+End');
  await app.x('type', '--delay', '40', keys);
}

describe('open note windows and an overwrite restore', () => {
  test('the changed note shows its restored text and keeps it under a new key; the dropped note closes', async () => {
    app = await startApp();
    await waitForPanel(app);
    const first = await openNote(app, { id: 1, content: 'Meeting notes', x: 100, y: 100 });
    await openNote(app, { id: 2, content: 'dropped by the restore', x: 500, y: 100 });
    await bridgeSql(app, "INSERT INTO notes (id, content, is_delete, create_time, update_time) VALUES (3, 'in the trash', 1, 5, 6)");

    // the backup: note 1 with other text, colours and font; note 2 left out; note 3 as it is
    const rows = app.notes();
    const restored = {
      ...rows.find((r) => r.id === 1),
      content: 'Restored agenda', bg_color: '#93c5fd', font_size: 18, font_color: '#1e3a8a', font_family: 'KaiTi',
      update_time: 1_600_000_000_000,
    };
    const file = join(app.home, 'backup.json');
    writeFileSync(file, JSON.stringify({ version: 1, exportedAt: 1, notes: [restored, rows.find((r) => r.id === 3)] }, null, 2));

    // typed before the restore, saved
    await app.switchToNote(1);
    await typeAtEnd(first, ' xxx');
    assert.ok(await eventually(() => noteRow(app, 1)?.content === 'Meeting notes xxx', 5000));

    await app.switchToPanel();
    await openTab(app, 1);
    await until_(async () => (await $$(app, '.restore-overwrite')).length === 1, 'the restore card');
    await click(app, '.restore-overwrite');
    await answerFileDialog(app, '恢复便签数据', file, { save: false });
    await dismissMessage(app, await text('zh-CN', 'alert.restoreSuccess', { count: 2 }));

    // the second window is gone and leaves the open-note list
    assert.ok(await eventually(async () => !(await app.windows()).some((w) => w.mapped && Math.abs(w.x - 500) < 4), 10000),
      'the window of the dropped note closed');
    assert.ok(await eventually(async () => {
      await app.switchToPanel();
      const ids = (await pageSettings(app)).openNoteIds;
      return ids?.includes(1) && !ids.includes(2);
    }, 10000), 'note 2 left the open-note list');

    // the first shows the note as restored
    await app.switchToNote(1);
    assert.ok(await eventually(async () => (await shownText()) === 'Restored agenda', 5000), `shown: "${await shownText()}"`);
    const look = await app.driver.executeScript(`const area = document.querySelector('textarea.note-body');
      const s = getComputedStyle(area);
      return [s.fontSize, s.color, getComputedStyle(document.querySelector('.note-card')).backgroundColor];`);
    assert.deepEqual(look, ['18px', 'rgb(30, 58, 138)', 'rgb(147, 197, 253)']);
    assert.ok(await eventually(async () => (await app.windows()).find((w) => w.id === first.id)?.title === 'Restored a… - 便签', 5000));

    // a key typed there keeps the restored text
    await typeAtEnd(first, 'Z');
    assert.ok(await eventually(() => noteRow(app, 1)?.content === 'Restored agendaZ', 5000), `stored: "${noteRow(app, 1)?.content}"`);
    await sleep(1500);

    // nothing else changed
    const after = app.notes();
    assert.deepEqual(after.map((r) => r.id), [1, 3]);
    const { content, update_time: _u, ...restOfFirst } = after[0];
    const { content: _c, update_time: _v, ...restOfRestored } = restored;
    assert.equal(content, 'Restored agendaZ');
    assert.deepEqual(restOfFirst, restOfRestored);
    assert.deepEqual(after[1], rows.find((r) => r.id === 3));
  });
});

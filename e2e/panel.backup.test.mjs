// Backups and merges through the real file dialogs, answered with keys: a
// merge keeps every note the user has, a backup that cannot be written leaves
// the previous one as it was and says so, and each dialog belongs to the
// window that asked. The outcome is read back from notes.db, the files and
// the X windows.
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, readFileSync, rmSync, statSync, unlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import {
  $$, answerFileDialog, click, dismissMessage, homeWithNotes, messageShown, openTab, panelXWindow, sleep, text, until_,
  waitForPanel, withApp,
} from './panelSupport.mjs';
import { startApp } from './support.mjs';
import { fillUp, mountSmallDisk, unmount } from './smallDisk.mjs';
import { clickElement, openMenu, openNote } from './noteSupport.mjs';
import { afterMerge, backupEntries, heldNotes, writeBackup } from './bigMerge.mjs';

const zh = (key, params) => text('zh-CN', key, params);

async function openSettings(app) {
  await openTab(app, 1);
  await until_(async () => (await $$(app, '.settings-card')).length === 13, 'the thirteen cards');
}

// The page reloads its notes after every import; the notes store says so on
// standard error. Answers how many times it has.
const reloads = (app) => app.log().split('[loadNotes] DB 已有数据').length - 1;

const rows = (app) => app.notes().map((r) => [r.id, r.content, r.create_time, r.update_time, r.is_delete, r.pos_x]);

describe('merge import', () => {
  test('keeps every note, updates a note only from a later copy of it, adds the rest; a second merge changes nothing', async () => {
    const home = homeWithNotes([
      { id: 1, content: 'mine', create_time: 100, update_time: 200, pos_x: 10 },
      { id: 2, content: 'two, edited since', create_time: 300, update_time: 400, pos_x: 20 },
      { id: 3, content: 'three', create_time: 500, update_time: 600, pos_x: 30 },
      { id: 4, content: 'in the trash', create_time: 50, update_time: 60, is_delete: 1, pos_x: 40 },
    ]);
    const file = join(home, 'other-machine.json');
    writeFileSync(file, JSON.stringify({
      version: 1,
      exportedAt: 0,
      notes: [
        { id: 1, content: 'another note with id 1', create_time: 900, update_time: 950, pos_x: 1 },
        { id: 2, content: 'two, older', create_time: 300, update_time: 350, pos_x: 2 },
        { id: 3, content: 'three, newer', create_time: 500, update_time: 700, pos_x: 3 },
        { id: 4, content: 'in the trash', create_time: 50, update_time: 60, is_delete: 1, pos_x: 40 },
        { id: 10, content: 'free id', create_time: 1000, update_time: 1100, pos_x: 5 },
      ],
    }, null, 2));
    // What each entry comes to: [id, content, create_time, update_time, is_delete, pos_x].
    const expected = [
      [1, 'mine', 100, 200, 0, 10], // the file's id 1 is another note: this one is kept
      [2, 'two, edited since', 300, 400, 0, 20], // the file's copy is older: kept
      [3, 'three, newer', 500, 700, 0, 3], // the file's copy is later: updated
      [4, 'in the trash', 50, 60, 1, 40], // the same as the file's
      [5, 'another note with id 1', 900, 950, 0, 1], // added with a new id
      [10, 'free id', 1000, 1100, 0, 5], // a free id is kept
    ];

    await withApp({ home }, async (app) => {
      await openSettings(app);
      await click(app, '.restore-merge');
      await answerFileDialog(app, '恢复便签数据', file, { save: false });
      await dismissMessage(app, await zh('alert.mergeSuccess', { count: 3 }));
      assert.deepEqual(rows(app), expected);

      const before = reloads(app);
      await click(app, '.restore-merge');
      await answerFileDialog(app, '恢复便签数据', file, { save: false });
      await until_(() => reloads(app) > before, 'the second merge to finish');
      assert.deepEqual(rows(app), expected);
      // nothing written: no message either
      await sleep(500);
      assert.equal(app.log().split(`message box: ${await zh('alert.mergeSuccess', { count: 0 })}`).length, 1);
    });
  });
});

describe('a large merge', () => {
  test('of 20,000 entries through the dialog leaves the rows the rules say; merging the file again changes nothing', async () => {
    const home = homeWithNotes(heldNotes());
    const file = join(home, 'large.json');
    writeBackup(file, backupEntries());
    const expected = afterMerge();
    const columns = Object.keys(expected.rows[0]);
    const stored = (app) => app.notes().map((row) => Object.fromEntries(columns.map((column) => [column, row[column]])));

    await withApp({ home }, async (app) => {
      await openSettings(app);
      await click(app, '.restore-merge');
      await answerFileDialog(app, '恢复便签数据', file, { save: false });
      await until_(async () => messageShown(app, await zh('alert.mergeSuccess', { count: expected.written })), 'the merge to finish', 180000);
      await dismissMessage(app, await zh('alert.mergeSuccess', { count: expected.written }));
      const after = stored(app);
      assert.equal(after.length, expected.rows.length);
      assert.deepEqual(after, expected.rows);

      const before = reloads(app);
      await click(app, '.restore-merge');
      await answerFileDialog(app, '恢复便签数据', file, { save: false });
      await until_(() => reloads(app) > before, 'the second merge to finish', 180000);
      assert.deepEqual(stored(app), after);
    });
  });
});

describe('an overwrite restore of a file that holds one id twice', () => {
  test('is refused whole, the message naming the id, and notes.db stays as it was', async () => {
    const home = homeWithNotes([
      { id: 1, content: 'mine', create_time: 100, update_time: 200 },
      { id: 2, content: 'in the trash', create_time: 300, update_time: 400, is_delete: 1 },
    ]);
    const file = join(home, 'repeated.json');
    writeFileSync(file, JSON.stringify({
      version: 1,
      exportedAt: 0,
      notes: [
        { id: 5, content: 'five', create_time: 1, update_time: 2 },
        { id: 73, content: 'seventy-three', create_time: 3, update_time: 4 },
        { id: 73, content: 'seventy-three again', create_time: 5, update_time: 6 },
      ],
    }, null, 2));

    await withApp({ home }, async (app) => {
      const before = app.notes();
      await openSettings(app);
      await click(app, '.restore-overwrite');
      await answerFileDialog(app, '恢复便签数据', file, { save: false });
      const message = await zh('alert.restoreRepeatedId', { id: 73 });
      assert.match(message, /73/);
      await dismissMessage(app, message);
      assert.deepEqual(app.notes(), before);
    });
  });
});

/** Saves a backup over `file` through the panel's save dialog, answering its question to replace the file. */
async function backUpOver(app, file) {
  await click(app, '.settings-action-btn.primary');
  await answerFileDialog(app, '备份便签数据', file, { save: true });
  // The chooser asks before it replaces a file; Return answers "Replace".
  await sleep(800);
  await app.x('key', '--clearmodifiers', 'Return');
}

describe('a backup over an existing one', () => {
  test('on a full disk leaves the old file byte for byte and says so; with room it replaces it whole', async (t) => {
    const home = homeWithNotes([
      { content: 'a note worth keeping '.repeat(200) },
      { content: 'in the trash', is_delete: 1 },
    ]);
    const disk = join(home, 'backups');
    mkdirSync(disk);
    const refused = mountSmallDisk(disk, '1m');
    if (refused) {
      rmSync(home, { recursive: true, force: true });
      t.skip(`mounting a tmpfs is not permitted here (${refused}); run as root to test a full disk`);
      return;
    }
    try {
      const file = join(disk, 'varu-notes-backup.json');
      const old = `${JSON.stringify({ version: 1, exportedAt: 1, notes: [{ id: 9, content: 'the old backup' }] }, null, 2)}`;
      writeFileSync(file, old);
      const filler = fillUp(disk);

      // The home outlives the program: the disk is mounted in it.
      const app = await startApp({ home });
      try {
        await waitForPanel(app);
        await openSettings(app);
        await backUpOver(app, file);
        await dismissMessage(app, await zh('alert.exportFail', { cause: 'No space left on device (os error 28)' }));
        assert.equal(readFileSync(file, 'utf8'), old);
        assert.deepEqual(readdirSync(disk).sort(), ['filler', 'varu-notes-backup.json'], 'no temporary file left');

        unlinkSync(filler);
        await backUpOver(app, file);
        await until_(() => readFileSync(file, 'utf8') !== old, 'the new backup');
        const backup = JSON.parse(readFileSync(file, 'utf8'));
        assert.deepEqual(backup.notes, app.notes());
        assert.deepEqual(readdirSync(disk), ['varu-notes-backup.json']);
        assert.ok(statSync(file).size > 4000);
      } finally {
        await app.stop({ keepHome: true });
      }
    } finally {
      unmount(disk);
      rmSync(home, { recursive: true, force: true });
    }
  });
});

/** The window a dialog titled `title` is transient for, and whether it is modal, as the X server holds them. */
async function dialogOwner(app, title) {
  const id = await until_(async () => {
    const found = await app.x('search', '--onlyvisible', '--name', title).catch(() => '');
    return found.trim().split('\n')[0] || null;
  }, `the dialog "${title}"`);
  const props = await app.xrun('xprop', ['-id', id, 'WM_TRANSIENT_FOR', '_NET_WM_STATE']);
  const owner = /WM_TRANSIENT_FOR\(WINDOW\): window id # (0x[0-9a-f]+)/i.exec(props)?.[1];
  return { id, owner: owner ? Number(owner) : null, modal: /_NET_WM_STATE_MODAL/.test(props) };
}

/** Closes a dialog as a person would, with Escape, and waits until it has gone. */
async function escape(app, { id }, title) {
  await app.x('windowactivate', '--sync', id).catch(() => undefined);
  await sleep(200);
  await app.x('key', '--clearmodifiers', 'Escape');
  await until_(async () => !(await app.x('search', '--onlyvisible', '--name', title).catch(() => '')).trim(), `${title} closed`);
}

describe('file dialogs', () => {
  test('belong to the window that asked: transient for it and modal', async () => {
    await withApp({ home: homeWithNotes([]) }, async (app) => {
      const panel = Number((await panelXWindow(app)).id);
      await openSettings(app);
      for (const [button, title] of [['.settings-action-btn.primary', '备份便签数据'], ['.restore-merge', '恢复便签数据']]) {
        await click(app, button);
        const dialog = await dialogOwner(app, title);
        assert.deepEqual([dialog.owner, dialog.modal], [panel, true], title);
        await escape(app, dialog, title);
      }

      const note = await openNote(app, { id: 1, content: 'export me', x: 600, y: 80, w: 300, h: 400 });
      await openMenu(app, note);
      await clickElement(app, note, '.context-menu-item', '导出为文本');
      const dialog = await dialogOwner(app, '导出便签');
      assert.deepEqual([dialog.owner, dialog.modal], [Number(note.id), true]);
      await escape(app, dialog, '导出便签');
    });
  });
});

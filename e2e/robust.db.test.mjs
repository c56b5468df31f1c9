// The database is never emptied or hidden behind an empty list: a backup
// file the database would refuse changes nothing and says so, and a notes.db
// that cannot be used is named with its cause, the file left as it was.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { IDENTIFIER, startApp } from './support.mjs';
import {
  $$, answerFileDialog, click, dismissMessage, homeWithNotes, openTab, text, until_, waitForMessage, waitForPanel, withApp,
} from './panelSupport.mjs';
import { messagesShown } from './saveFailureSupport.mjs';


/** Every row and the autoincrement counter, as SQLite holds them. */
function dbState(app) {
  const db = app.db();
  try {
    return {
      notes: db.prepare('SELECT * FROM notes ORDER BY id').all(),
      sequence: db.prepare('SELECT * FROM sqlite_sequence').all(),
    };
  } finally {
    db.close();
  }
}

async function restoreFrom(app, file, merge) {
  await click(app, merge ? '.restore-merge' : '.restore-overwrite');
  await answerFileDialog(app, '恢复便签数据', file, { save: false });
}

describe('restoring a backup', () => {
  test('a file the database would refuse changes nothing and says so; a good file still restores', async () => {
    const home = homeWithNotes([
      { content: 'alpha', bg_color: '#fda4af', pos_x: 120.5 },
      { content: 'beta', is_delete: 1 },
      { content: 'gamma', is_top: 1 },
    ]);
    const files = join(home, 'backups');
    mkdirSync(files);
    const good = { id: 7, content: 'restored', pos_x: 40, pos_y: 50, create_time: 1, update_time: 2 };
    const backup = (...notes) => JSON.stringify({ version: 1, exportedAt: 0, notes }, null, 2);
    const refused = [
      ['not JSON', '{"notes": [', false],
      ['notes that are no list', '{"notes":{}}', false],
      ['a list at the top', '[1,2,3]', false],
      ['an empty list', backup(), false],
      ['an id "abc"', backup({ ...good, id: 'abc' }), false],
      ['an id 1e20', backup({ ...good, id: 1e20 }), false],
      ['pos_x "left"', backup({ ...good, pos_x: 'left' }), false],
      ['one bad entry among good ones', backup(good, { ...good, id: 8, is_delete: 'yes' }, { ...good, id: 9 }), false],
      ['an id "abc", merged', backup(good, { ...good, id: 'abc' }), true],
      ['one bad entry among good ones, merged', backup(good, { ...good, id: 8, width: null, height: '1' }), true],
    ];
    await withApp({ home }, async (app) => {
      await openTab(app, 1);
      await until_(async () => (await $$(app, '.settings-card')).length === 13, 'the settings cards');
      const before = dbState(app);
      const overwriteFailed = await text('zh-CN', 'alert.restoreFail');
      const mergeFailed = await text('zh-CN', 'alert.importFail');
      let shown = { [overwriteFailed]: 0, [mergeFailed]: 0 };
      for (const [index, [what, content, merge]] of refused.entries()) {
        const file = join(files, `bad-${index}.json`);
        writeFileSync(file, content);
        await restoreFrom(app, file, merge);
        const message = merge ? mergeFailed : overwriteFailed;
        shown = { ...shown, [message]: shown[message] + 1 };
        await until_(() => messagesShown(app, message) === shown[message], `the failure message for ${what}`);
        await dismissMessage(app, message);
        assert.deepEqual(dbState(app), before, `${what}: notes.db unchanged`);
      }

      const file = join(files, 'good.json');
      writeFileSync(file, backup(good, { ...good, id: 8, content: 'also', is_delete: 1 }));
      await restoreFrom(app, file, false);
      await waitForMessage(app, await text('zh-CN', 'alert.restoreSuccess', { count: 2 }));
      assert.deepEqual(dbState(app).notes.map((n) => [n.id, n.content, n.pos_x, n.is_delete]), [
        [7, 'restored', 40, 0],
        [8, 'also', 40, 1],
      ]);
    });
  });
});

describe('a notes.db that cannot be used', () => {
  test('of garbage bytes: the list names the file and the cause, "新建" says the same, the bytes stay', async () => {
    const home = mkdtempSync(join(tmpdir(), 'varu-e2e-'));
    const configDir = join(home, '.config', IDENTIFIER);
    mkdirSync(configDir, { recursive: true });
    const dbPath = join(configDir, 'notes.db');
    const garbage = Buffer.from(Array.from({ length: 8192 }, (_, i) => (i * 131 + 7) % 251));
    writeFileSync(dbPath, garbage);

    const app = await startApp({ home });
    try {
      // the panel comes after the specified retries, about 45 s
      await waitForPanel(app, 120000);
      const cause = await text('zh-CN', 'dbError.notDatabase');
      const failure = await until_(async () => {
        const found = await $$(app, '.db-failure');
        return found.length === 1 ? found[0].getText() : null;
      }, 'the error state');
      assert.ok(failure.includes(await text('zh-CN', 'list.dbUnusable')), failure);
      assert.ok(failure.includes(dbPath), `${failure} names ${dbPath}`);
      assert.ok(failure.includes(cause), failure);
      assert.equal((await $$(app, '.empty-state-btn')).length, 0);

      await click(app, '.new-btn');
      await waitForMessage(app, await text('zh-CN', 'alert.dbUnusable', { file: dbPath, cause }));
      assert.ok(readFileSync(dbPath).equals(garbage), 'notes.db byte for byte as it was');
      // beside it only the running copy's own lock and socket
      assert.deepEqual(readdirSync(configDir).filter((name) => !name.startsWith('instance.')), ['notes.db']);
    } finally {
      await app.stop();
    }
  });
});

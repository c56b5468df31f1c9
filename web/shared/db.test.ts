import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SqliteBridge } from '../test-support/sqliteBridge';
import { loadPage, type Page } from '../test-support/page';

const DAY = 24 * 60 * 60 * 1000;

let bridge: SqliteBridge;
let page: Page;

beforeEach(async () => {
  bridge = new SqliteBridge();
  page = await loadPage(bridge);
});

afterEach(() => {
  vi.useRealTimers();
  bridge.dispose();
});

function columns(): string[] {
  const db = bridge.open();
  const names = (db.prepare('PRAGMA table_info(notes)').all() as { name: string }[]).map((c) => c.name);
  db.close();
  return names;
}

describe('schema set-up', () => {
  it('gives a new database sixteen columns, font_family last', async () => {
    await expect(page.db.selectActiveNotes()).rejects.toMatch(/no such table: notes/);
    await page.db.setupSchema();
    expect(columns()).toEqual([
      'id', 'content', 'bg_color', 'font_size', 'font_color', 'is_top', 'is_locked', 'is_delete',
      'pos_x', 'pos_y', 'width', 'height', 'mode', 'create_time', 'update_time', 'font_family',
    ]);
    const db = bridge.open();
    expect(db.pragma('journal_mode', { simple: true })).toBe('wal');
    db.prepare('INSERT INTO notes DEFAULT VALUES').run();
    expect(db.prepare('SELECT * FROM notes').get()).toEqual({
      id: 1, content: '', bg_color: '#fef08a', font_size: 14, font_color: '#333333', is_top: 0, is_locked: 0,
      is_delete: 0, pos_x: 100, pos_y: 100, width: 260, height: 220, mode: 'normal', create_time: 0,
      update_time: 0, font_family: 'Microsoft YaHei',
    });
    db.close();
  });

  it('changes nothing when run a second time', async () => {
    await page.db.setupSchema();
    await page.db.execSql('INSERT INTO notes (content, is_top) VALUES (?, ?)', ['kept', 1]);
    const snapshot = () => {
      const db = bridge.open();
      const state = {
        schema: db.prepare('SELECT name, sql FROM sqlite_master ORDER BY name').all(),
        rows: db.prepare('SELECT * FROM notes').all(),
      };
      db.close();
      return state;
    };
    const before = snapshot();
    await expect(page.db.setupSchema()).resolves.toBeUndefined();
    expect(snapshot()).toEqual(before);
  });

  it('adds is_locked to an old database and locks exactly the pinned notes, once', async () => {
    const db = bridge.open();
    db.exec(`CREATE TABLE notes (id INTEGER PRIMARY KEY AUTOINCREMENT, content TEXT NOT NULL DEFAULT '',
      bg_color TEXT NOT NULL DEFAULT '#fef08a', is_top INTEGER NOT NULL DEFAULT 0,
      is_delete INTEGER NOT NULL DEFAULT 0, pos_x REAL NOT NULL DEFAULT 100, pos_y REAL NOT NULL DEFAULT 100,
      width REAL NOT NULL DEFAULT 260, height REAL NOT NULL DEFAULT 220,
      create_time INTEGER NOT NULL DEFAULT 0, update_time INTEGER NOT NULL DEFAULT 0)`);
    db.exec("INSERT INTO notes (content, is_top) VALUES ('a', 1), ('b', 0), ('c', 1)");

    await page.db.setupSchema();
    const locks = () => db.prepare('SELECT content, is_locked, font_size, mode FROM notes ORDER BY id').all();
    expect(locks()).toEqual([
      { content: 'a', is_locked: 1, font_size: 14, mode: 'normal' },
      { content: 'b', is_locked: 0, font_size: 14, mode: 'normal' },
      { content: 'c', is_locked: 1, font_size: 14, mode: 'normal' },
    ]);

    db.exec("UPDATE notes SET is_top = 1 WHERE content = 'b'");
    await page.db.setupSchema();
    expect(locks()[1]).toMatchObject({ content: 'b', is_locked: 0 });
    db.close();
  });
});

describe('trash purge', () => {
  it('deletes only notes trashed longer than the retention ago', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    const now = 1_700_000_000_000;
    vi.setSystemTime(now);
    await page.db.setupSchema();
    const rows: [string, number, number][] = [
      ['at the limit', 1, now - 7 * DAY],
      ['one ms past', 1, now - 7 * DAY - 1],
      ['old but live', 0, now - 400 * DAY],
      ['fresh trash', 1, now - DAY],
    ];
    for (const row of rows) {
      await page.db.execSql('INSERT INTO notes (content, is_delete, update_time) VALUES (?, ?, ?)', row);
    }
    await page.db.purgeTrash(7);
    const left = await page.db.sql<{ content: string }>('SELECT content FROM notes ORDER BY id');
    expect(left.map((r) => r.content)).toEqual(['at the limit', 'old but live', 'fresh trash']);
  });
});

describe('open-note list in table meta', () => {
  it('writes the compact list into one row and replaces it', async () => {
    await page.db.setupSchema();
    await page.db.saveOpenNoteIds([]);
    expect(await page.db.sql('SELECT * FROM meta')).toEqual([{ key: 'open_note_ids', value: '[]' }]);
    await page.db.saveOpenNoteIds([3, 7]);
    expect(await page.db.sql('SELECT * FROM meta')).toEqual([{ key: 'open_note_ids', value: '[3,7]' }]);
    expect(await page.db.loadOpenNoteIds()).toEqual([3, 7]);
  });

  it('reports a failed write on the console only', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await expect(page.db.saveOpenNoteIds([1])).resolves.toBeUndefined(); // no meta table yet
    expect(error).toHaveBeenCalledWith('保存 openNoteIds 失败:', expect.stringMatching(/no such table: meta/));
    expect(await page.db.loadOpenNoteIds()).toEqual([]);
    error.mockRestore();
  });
});

describe('connection cache and bridge', () => {
  it('binds numbers so that REAL columns keep 100 and INTEGER columns hold 1', async () => {
    await page.db.setupSchema();
    await page.db.execSql('INSERT INTO notes (pos_x, is_top, width) VALUES (?, ?, ?)', [100, 1, 260.5]);
    const [row] = await page.db.sql('SELECT pos_x, is_top, width, typeof(pos_x) AS tx, typeof(is_top) AS tt FROM notes');
    expect(row).toEqual({ pos_x: 100, is_top: 1, width: 260.5, tx: 'real', tt: 'integer' });
    // A bare number is a double as the host binds it; booleans travel as JSON text.
    expect(await page.db.sql('SELECT typeof(?) AS n, ? AS b, ? AS missing', [1, true])).toEqual([
      { n: 'real', b: 'true', missing: null },
    ]);
  });

  it('keeps one connection per page and reopens after closeDb', async () => {
    await page.db.closeDb(); // nothing cached: nothing to do
    await page.db.sql('SELECT 1');
    await page.db.sql('SELECT 2');
    const loads = () => bridge.calls.filter((c) => c.cmd === 'plugin:sql|load').length;
    expect(loads()).toBe(1);
    await page.db.closeDb();
    expect(bridge.openHandles).toEqual([]);
    await page.db.sql('SELECT 3');
    expect(loads()).toBe(2);
  });

  it("leaves another handle usable when one is closed, and fails a closed one", async () => {
    await page.db.sql('SELECT 1'); // the page's cached connection
    const probe = await page.host.Database.load('sqlite:notes.db');
    await probe.close();
    await expect(page.db.sql('SELECT 1 AS one')).resolves.toEqual([{ one: 1 }]);
    await expect(probe.select('SELECT 1')).rejects.toBe('the database is closed');
  });

  it('opens a fresh connection after being marked not ready', async () => {
    await page.db.sql('SELECT 1');
    page.db.markDbNotReady();
    await page.db.sql('SELECT 1');
    expect(bridge.calls.filter((c) => c.cmd === 'plugin:sql|load')).toHaveLength(2);
  });
});

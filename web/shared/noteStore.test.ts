import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { monitorOf, SqliteBridge } from '../test-support/sqliteBridge';
import { installMemoryStorage } from '../test-support/memoryStorage';
import { loadPage, type Page } from '../test-support/page';
import { runOnFakeClock } from '../test-support/fakeClock';
import { describeCause } from './dbFailure';

const DAY = 24 * 60 * 60 * 1000;
const NOW = 1_700_000_000_000;

let bridge: SqliteBridge;
let page: Page;

beforeEach(async () => {
  installMemoryStorage();
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  bridge = new SqliteBridge({ monitor: monitorOf(1000, 750, 1.25) });
  page = await loadPage(bridge);
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  bridge.dispose();
});

const store = () => page.notes.useNoteStore.getState();

const withRetries = <T>(operation: () => Promise<T>) => runOnFakeClock(operation, NOW);

function insert(rows: Record<string, unknown>[]): void {
  const db = bridge.open();
  for (const row of rows) {
    const keys = Object.keys(row);
    db.prepare(`INSERT INTO notes (${keys.join(', ')}) VALUES (${keys.map(() => '?').join(', ')})`).run(
      ...Object.values(row),
    );
  }
  db.close();
}

function contents(where = '1'): string[] {
  const db = bridge.open();
  const rows = db.prepare(`SELECT content FROM notes WHERE ${where} ORDER BY id`).all() as { content: string }[];
  db.close();
  return rows.map((r) => r.content);
}

const sqlSent = () => bridge.calls.filter((c) => c.cmd.startsWith('plugin:sql|select') || c.cmd === 'plugin:sql|execute').map((c) => c.args.query);

describe('loadNotes', () => {
  it('sets up a new database and reports every step', async () => {
    await withRetries(() => store().loadNotes());
    expect(bridge.debugLines).toEqual([
      '[loadNotes] 开始执行...',
      '[loadNotes] 独立连接测试失败: no such table: notes',
      '[loadNotes] Step 2: 执行 DDL 建表...',
      '[loadNotes] Step 3: DDL 完成，用独立连接查询...',
      '[loadNotes] DDL 后独立连接查询: 0 条',
      '[loadNotes] 独立连接也查到 0 条，尝试重建主连接...',
      '[loadNotes] 重建主连接后查询: 0 条',
      '[loadNotes] 查询仍为空，重试 #1...',
      '[loadNotes] 重试 #1 结果: 0 条',
      '[loadNotes] 查询仍为空，重试 #2...',
      '[loadNotes] 重试 #2 结果: 0 条',
      '[loadNotes] 查询仍为空，重试 #3...',
      '[loadNotes] 重试 #3 结果: 0 条',
      '[loadNotes] 完成! notes=0 条, dbInitialized=true',
    ]);
    expect(store()).toMatchObject({ notes: [], loading: false, dbInitialized: true });
  });

  it.each([
    { days: 7, kept: ['3 days', '6 days'] },
    { days: 0, kept: ['3 days', '6 days', '20 days'] },
    { days: undefined, kept: ['3 days', '6 days', '20 days'] },
  ])('purges a database of trash only with autoDeleteDays $days', async ({ days, kept }) => {
    if (days !== undefined) localStorage.setItem('varu-notes-settings', JSON.stringify({ autoDeleteDays: days }));
    page = await loadPage(bridge); // reads the stored settings
    await page.db.setupSchema();
    insert(
      [3, 6, 20, 45].map((age) => ({ content: `${age} days`, is_delete: 1, update_time: NOW - age * DAY })),
    );
    await withRetries(() => store().loadNotes());
    expect(contents()).toEqual(kept);
    expect(store()).toMatchObject({ notes: [], dbInitialized: true, loading: false });
  });

  it('returns at once with the live notes and touches nothing else', async () => {
    await page.db.setupSchema();
    insert([
      { content: 'live', update_time: NOW },
      { content: 'ancient trash', is_delete: 1, update_time: 1 },
    ]);
    bridge.clearRecords();
    await store().loadNotes();
    expect(bridge.debugLines).toEqual([
      '[loadNotes] 开始执行...',
      '[loadNotes] 独立连接测试: 1 条',
      '[loadNotes] DB 已有数据，直接返回 1 条',
    ]);
    expect(store().notes.map((n) => n.content)).toEqual(['live']);
    expect(store()).toMatchObject({ dbInitialized: true, loading: false });
    expect(contents()).toEqual(['live', 'ancient trash']);
    expect(sqlSent().some((q) => /PRAGMA|CREATE|ALTER|DELETE/.test(String(q)))).toBe(false);
  });

  it('finds notes another page saved while it waited', async () => {
    await page.db.setupSchema();
    bridge.on('debug_log', ({ message }) => {
      bridge.debugLines.push(String(message));
      if (String(message).startsWith('[loadNotes] 查询仍为空，重试 #2')) insert([{ content: 'late' }]);
      return null;
    });
    await withRetries(() => store().loadNotes());
    expect(bridge.debugLines.slice(-2)).toEqual(['[loadNotes] 重试 #2 结果: 1 条', '[loadNotes] 完成! notes=1 条, dbInitialized=true']);
    expect(store().notes.map((n) => n.content)).toEqual(['late']);
  });

  it('keeps the previous notes on a failure and opens a fresh connection next', async () => {
    await page.db.setupSchema();
    insert([{ content: 'first' }]);
    await store().loadNotes();
    const before = store().notes;
    insert([]);
    // Every probe fails, then the set-up's first statement fails.
    bridge.on('plugin:sql|select', () => { throw new Error('disk I/O error'); });
    bridge.on('plugin:sql|execute', () => { throw new Error('disk I/O error'); });
    useLoading(true);
    await store().loadNotes();
    expect(bridge.debugLines.at(-1)).toBe('[loadNotes] 失败: disk I/O error');
    expect(store()).toMatchObject({ notes: before, loading: false, dbInitialized: true });

    const loads = () => bridge.calls.filter((c) => c.cmd === 'plugin:sql|load' && c.page === 'main').length;
    const loadsBefore = loads();
    bridge.on('plugin:sql|select', () => []);
    await page.db.sql('SELECT 1');
    expect(loads()).toBe(loadsBefore + 1);
  });

  it('names the file and the cause when the database cannot be set up, leaves the file alone, and forgets it once loaded', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'varu-garbage-'));
    const file = join(folder, 'notes.db');
    const garbage = Buffer.from(Array.from({ length: 4096 }, (_, i) => (i * 37 + 11) % 256));
    writeFileSync(file, garbage);
    const broken = new SqliteBridge({ file });
    try {
      const brokenPage = await loadPage(broken);
      const brokenStore = () => brokenPage.notes.useNoteStore.getState();
      await brokenStore().loadNotes();
      expect(brokenStore()).toMatchObject({
        loading: false,
        dbInitialized: false,
        dbFailure: { file, error: 'file is not a database' },
      });
      expect(readFileSync(file).equals(garbage)).toBe(true);
      expect(readdirSync(folder)).toEqual(['notes.db']);

      rmSync(file);
      await runOnFakeClock(() => brokenStore().loadNotes(), NOW);
      expect(brokenStore()).toMatchObject({ dbInitialized: true, dbFailure: null });
    } finally {
      broken.dispose();
      rmSync(folder, { recursive: true, force: true });
    }
  });

  it('fails only when its first progress line cannot be sent', async () => {
    bridge.on('debug_log', () => { throw new Error('host gone'); });
    await expect(store().loadNotes()).rejects.toBe('host gone');
    expect(store().loading).toBe(true);
  });
});

function useLoading(loading: boolean): void {
  page.notes.useNoteStore.setState({ loading });
}

describe('ensureDb', () => {
  it('loads once, without schema work', async () => {
    await page.db.setupSchema();
    insert([{ content: 'a' }]);
    await store().ensureDb();
    insert([{ content: 'b' }]);
    await store().ensureDb();
    expect(store().notes.map((n) => n.content)).toEqual(['a']);
    expect(store()).toMatchObject({ loading: false, dbInitialized: true });
  });

  it('swallows a failure and only ends loading', async () => {
    await expect(store().ensureDb()).resolves.toBeUndefined();
    expect(store()).toMatchObject({ loading: false, dbInitialized: false, notes: [] });
  });
});

describe('adding notes', () => {
  beforeEach(() => page.db.setupSchema());

  it('inserts a default note at the cascade position and answers it', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(NOW);
    const first = await store().addNote();
    expect(first).toEqual({
      id: 1, content: '', bg_color: '#fef08a', font_size: 14, font_color: '#333333', is_top: 0, is_locked: 0,
      is_delete: 0, pos_x: 270, pos_y: 190, width: 260, height: 220, mode: 'normal', create_time: NOW,
      update_time: NOW, font_family: 'Microsoft YaHei',
    });
    vi.setSystemTime(NOW + 1);
    const second = await store().addNote({ pos_x: 5, pos_y: 5 });
    expect(second).toMatchObject({ id: 2, pos_x: 298, pos_y: 218 });
    expect(store().notes.map((n) => n.id)).toEqual([2, 1]);
    // each new note is news to the other pages' lists
    expect(bridge.broadcasts.map((b) => b.payload)).toEqual([
      { id: 1, patch: { update_time: NOW } },
      { id: 2, patch: { update_time: NOW + 1 } },
    ]);
  });

  it('addNoteById inserts a free id and leaves an existing or trashed one alone', async () => {
    insert([{ id: 5, content: 'trashed', is_delete: 1 }]);
    await store().addNoteById(5);
    expect(contents()).toEqual(['trashed']);
    expect(store().notes).toEqual([]);
    expect(bridge.broadcasts).toEqual([]);

    await store().addNoteById(9);
    expect(store().notes).toHaveLength(1);
    expect(store().notes[0]).toMatchObject({ id: 9, content: '', is_delete: 0, pos_x: 270, pos_y: 190 });
    expect(bridge.broadcasts.map((b) => [b.event, (b.payload as { id: number }).id])).toEqual([['note-updated', 9]]);
  });
});

describe('changing notes', () => {
  beforeEach(async () => {
    await page.db.setupSchema();
    insert([
      { id: 1, content: 'one', update_time: 10 },
      { id: 2, content: 'two', update_time: 20 },
    ]);
    await store().ensureDb();
    bridge.clearRecords();
  });

  it('updateNote writes the patch, merges it in place and broadcasts it', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(NOW);
    await store().updateNote(1, { content: 'changed', pos_x: 12.5 });
    const update = bridge.calls.find((c) => c.cmd === 'plugin:sql|execute')!;
    expect(update.args).toMatchObject({
      query: 'UPDATE notes SET content = ?, pos_x = ?, update_time = ? WHERE id = ?',
      values: ['changed', 12.5, NOW, 1],
    });
    expect(store().notes.map((n) => [n.id, n.content, n.pos_x, n.update_time])).toEqual([
      [2, 'two', 100, 20],
      [1, 'changed', 12.5, NOW],
    ]);
    expect(bridge.broadcasts).toEqual([
      { event: 'note-updated', from: 'main', payload: { id: 1, patch: { content: 'changed', pos_x: 12.5, update_time: NOW } } },
    ]);
  });

  it('updateNote with an empty patch writes only update_time', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(NOW);
    await store().updateNote(2, {});
    expect(bridge.calls.find((c) => c.cmd === 'plugin:sql|execute')!.args.query).toBe(
      'UPDATE notes SET update_time = ? WHERE id = ?',
    );
    expect(bridge.broadcasts[0].payload).toEqual({ id: 2, patch: { update_time: NOW } });
  });

  it('updateNote of a row the store does not hold writes it and leaves the store', async () => {
    insert([{ id: 7, content: 'elsewhere' }]);
    const before = store().notes;
    await store().updateNote(7, { content: 'written' });
    expect(contents('id = 7')).toEqual(['written']);
    expect(store().notes).toEqual(before);
    expect(bridge.broadcasts.map((b) => b.payload)).toEqual([{ id: 7, patch: { content: 'written', update_time: expect.any(Number) } }]);
  });

  it('updateNote that changes no row fails: the store keeps its note and nothing is broadcast', async () => {
    await page.db.execSql('DELETE FROM notes WHERE id = 1');
    const before = store().notes;
    const failure = await store().updateNote(1, { content: 'lost?' }).catch((e: unknown) => e);
    expect(String(failure)).toMatch(/no such note: 1/);
    expect(describeCause(failure, (key) => key)).toBe('dbError.noteGone');
    expect(store().notes).toBe(before);
    expect(bridge.broadcasts).toEqual([]);
  });

  it.each([
    ['a column outside the patch set', { is_delete: 1 }],
    ['text that would change the statement', { 'content = content; --': 'x' }],
    ['update_time', { update_time: 5 }],
  ])('updateNote refuses %s and sends nothing', async (_, patch) => {
    await expect(store().updateNote(1, patch as never)).rejects.toThrow(/not a note column/);
    expect(bridge.calls.some((c) => c.cmd === 'plugin:sql|execute')).toBe(false);
    expect(bridge.broadcasts).toEqual([]);
  });

  it('deleteNote trashes and restoreNote brings the note back, each telling the other pages', async () => {
    await page.db.execSql("UPDATE notes SET pos_x = 333 WHERE id = 1");
    await store().deleteNote(1);
    expect(store().notes.map((n) => n.id)).toEqual([2]);
    expect(contents('is_delete = 1')).toEqual(['one']);

    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(NOW);
    await store().restoreNote(1);
    const restored = store().notes.find((n) => n.id === 1);
    expect(restored).toMatchObject({ is_delete: 0, pos_x: 333, update_time: NOW });
    expect(bridge.broadcasts.map((b) => [b.event, b.payload])).toEqual([
      ['note-deleted', { id: 1 }],
      ['note-restored', { id: 1 }],
    ]);
  });

  it('permanentDelete and emptyTrash delete rows without events', async () => {
    insert([{ id: 3, content: 'trash', is_delete: 1 }]);
    await store().permanentDelete(1);
    expect(store().notes.map((n) => n.id)).toEqual([2]);
    await store().emptyTrash();
    expect(contents()).toEqual(['two']);
    expect(bridge.broadcasts).toEqual([]);
  });

  it('passes a failing statement on and leaves the store and the other pages alone', async () => {
    bridge.on('plugin:sql|execute', () => { throw new Error('database is locked'); });
    const before = store().notes;
    await expect(store().deleteNote(1)).rejects.toBe('database is locked');
    expect(store().notes).toBe(before);
    expect(bridge.broadcasts).toEqual([]);
  });

  it('still changes the store when the broadcast fails', async () => {
    bridge.on('plugin:event|emit', () => { throw new Error('bus down'); });
    await expect(store().updateNote(2, { is_top: 1 })).resolves.toBeUndefined();
    expect(store().notes.find((n) => n.id === 2)!.is_top).toBe(1);
  });
});

describe('events between pages', () => {
  it("a second page hears the first page's note-updated", async () => {
    await page.db.setupSchema();
    insert([{ id: 1, content: 'a' }]);
    const panel = page;
    const note = await loadPage(bridge, 'note-1');
    const heard: unknown[] = [];
    await note.host.listen('note-updated', (event) => heard.push(event.payload));
    await panel.notes.useNoteStore.getState().updateNote(1, { content: 'b' });
    await bridge.settle();
    expect(heard).toEqual([{ id: 1, patch: { content: 'b', update_time: expect.any(Number) } }]);
  });
});

describe('importNotes tells the note windows', () => {
  const file = JSON.stringify({ version: 1, exportedAt: 0, notes: [{ id: 3, content: 'from the file', create_time: 1, update_time: 2 }] });

  it.each([
    ['an overwrite restore', file, false, 1],
    ['a merge', file, true, 1],
    ['a file without notes', '{"notes": []}', false, 0],
    ['a cancelled dialog', '', false, 0],
    ['a refused file', 'null', true, 0],
  ])('%s: "notes-imported" only once rows are written and the store reloaded', async (_what, answer, merge, times) => {
    await page.db.setupSchema();
    insert([{ id: 1, content: 'mine' }]);
    bridge.clearRecords();
    let seenByThen: string[] = [];
    bridge.on('plugin:event|emit', (args) => {
      if (args.event === 'notes-imported') seenByThen = store().notes.map((n) => n.content);
      return null;
    });
    bridge.importAnswers.push(answer);
    await store().importNotes(merge).catch(() => undefined);
    expect(bridge.calls.filter((c) => c.cmd === 'plugin:event|emit' && c.args.event === 'notes-imported')).toHaveLength(times);
    if (times > 0) expect(seenByThen).toEqual(store().notes.map((n) => n.content));
  });
});

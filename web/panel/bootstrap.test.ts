import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installMemoryStorage, type MemoryStorage } from '../test-support/memoryStorage';
import { loadPage, type Page } from '../test-support/page';
import { runOnFakeClock } from '../test-support/fakeClock';
import { SqliteBridge } from '../test-support/sqliteBridge';

const KEY = 'varu-notes-settings';

let bridge: SqliteBridge;
let storage: MemoryStorage;
let page: Page;
let consoleLines: string[];

async function loadPanel() {
  page = await loadPage(bridge);
  return import('./bootstrap');
}

function seed(sqlText: string) {
  const db = bridge.open();
  db.exec(sqlText);
  db.close();
}

const NOTE_COLUMNS = 'id, content, bg_color, is_top, is_delete, pos_x, pos_y, width, height, create_time, update_time';

beforeEach(() => {
  storage = installMemoryStorage();
  bridge = new SqliteBridge();
  consoleLines = [];
  const record = (...args: unknown[]) => consoleLines.push(args.map(String).join(' '));
  vi.spyOn(console, 'log').mockImplementation(record);
  vi.spyOn(console, 'error').mockImplementation(record);
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  bridge.dispose();
});

const bootstrapLines = () => bridge.debugLines.filter((line) => line.startsWith('[bootstrap]'));
const calls = (cmd: string) => bridge.calls.filter((call) => call.cmd === cmd);

describe('readOpenNoteIds', () => {
  it.each([
    ['no entry', null, []],
    ['text that is no JSON', '{oops', []],
    ['JSON null', 'null', []],
    ['no list under openNoteIds', '{"openNoteIds": "1,2"}', []],
    ['a list, elements as they are', '{"openNoteIds": [3, "4", null]}', [3, '4', null]],
  ])('%s', async (_what, stored, expected) => {
    if (stored !== null) storage.setItem(KEY, stored);
    const { readOpenNoteIds } = await loadPanel();
    expect(readOpenNoteIds()).toEqual(expected);
  });
});

describe('bootstrap', () => {
  it('on a new database: the first load, then ten empty-list rounds, then nothing to reopen', async () => {
    const { bootstrap } = await loadPanel();
    await runOnFakeClock(() => bootstrap());

    expect(bootstrapLines()).toEqual(['[bootstrap] 开始初始化...', '[bootstrap] 首次 loadNotes: ok=true, notes=0']);
    expect(bridge.debugLines[1]).toBe('[loadNotes] 开始执行...');
    const rounds = Array.from({ length: 10 }, (_, i) => `[bootstrap] 额外重试 #${i + 1}: 仍为空，等待 1s...`);
    expect(consoleLines.filter((line) => line.startsWith('[bootstrap]'))).toEqual([
      '[bootstrap] notes 为空，开始额外重试...',
      ...rounds,
      '[bootstrap] 恢复便签: openIds=[], notes=0条',
    ]);
    // one load before the loop and one after each round
    expect(bridge.debugLines.filter((line) => line === '[loadNotes] 开始执行...')).toHaveLength(11);
    expect(calls('create_note_window')).toEqual([]);
    expect(calls('is_autostart_launch')).toHaveLength(1);
    expect(calls('plugin:window|hide')).toEqual([]);
  });

  it('retries every 500 ms while the database is not ready, logging each round', async () => {
    let refused = 6; // three opens per failing load: the probe, the schema and naming the file
    bridge.on('plugin:sql|load', (args) => {
      if (refused-- > 0) throw new Error('database is locked');
      return (bridge as unknown as { load(url: string): string }).load(String(args.db));
    });
    seed('CREATE TABLE notes (id INTEGER PRIMARY KEY, content TEXT, bg_color TEXT, font_size INTEGER, font_color TEXT, is_top INTEGER, is_locked INTEGER, is_delete INTEGER, pos_x REAL, pos_y REAL, width REAL, height REAL, mode TEXT, create_time INTEGER, update_time INTEGER, font_family TEXT)');
    seed(`INSERT INTO notes (${NOTE_COLUMNS}) VALUES (1, 'a', '#fef08a', 0, 0, 10, 20, 260, 220, 1, 2)`);
    const { bootstrap } = await loadPanel();
    await runOnFakeClock(() => bootstrap());

    expect(bootstrapLines()).toEqual([
      '[bootstrap] 开始初始化...',
      '[bootstrap] 首次 loadNotes: ok=false, notes=0',
      '[bootstrap] 重试 #1: ok=false, notes=0',
      '[bootstrap] 重试 #2: ok=true, notes=1',
    ]);
    expect(consoleLines.some((line) => line.includes('额外重试'))).toBe(false);
  });

  describe('reopening the windows that were open', () => {
    beforeEach(async () => {
      bridge.on('create_note_window', () => null);
      page = await loadPage(bridge);
      await page.db.setupSchema();
      seed(`INSERT INTO notes (${NOTE_COLUMNS}) VALUES
        (1, 'live', '#fda4af', 1, 0, 10, 20, 300, 200, 1, 2),
        (2, 'trashed', '#fef08a', 0, 1, 0, 0, 260, 220, 1, 3),
        (3, 'second', '#86efac', 0, 0, 40, 50, 260, 220, 1, 4)`);
    });

    it('opens live notes one after the other in list order, and passes over trashed, unknown and text ids', async () => {
      storage.setItem(KEY, JSON.stringify({ openNoteIds: [3, 2, '1', 99, 1] }));
      const { bootstrap } = await loadPanel();
      await runOnFakeClock(() => bootstrap());

      expect(calls('create_note_window').map((call) => call.args)).toEqual([
        { noteId: 3, x: 40, y: 50, w: 260, h: 220, bgColor: '#86efac', isTop: false },
        { noteId: 1, x: 10, y: 20, w: 300, h: 200, bgColor: '#fda4af', isTop: true },
      ]);
      expect(consoleLines.filter((line) => line.startsWith('[bootstrap]'))).toEqual([
        '[bootstrap] 恢复便签: openIds=[3,2,"1",99,1], notes=2条',
        '[bootstrap] 已恢复: note-3',
        '[bootstrap] 已恢复: note-1',
      ]);
      // the list is left as it was: each note window adds itself
      expect(JSON.parse(storage.getItem(KEY)!).openNoteIds).toEqual([3, 2, '1', 99, 1]);
    });

    it('logs a window that fails to open and goes on with the next', async () => {
      storage.setItem(KEY, JSON.stringify({ openNoteIds: [1, 3] }));
      bridge.on('create_note_window', (args) => {
        if (args.noteId === 1) throw new Error('no display');
        return null;
      });
      const { bootstrap } = await loadPanel();
      await runOnFakeClock(() => bootstrap());
      expect(calls('create_note_window').map((call) => call.args.noteId)).toEqual([1, 3]);
      expect(consoleLines).toContain('恢复便签 note-1 失败: no display');
      expect(consoleLines).toContain('[bootstrap] 已恢复: note-3');
    });

    it('reopens nothing when the stored settings are no JSON', async () => {
      storage.setItem(KEY, '{"openNoteIds": [1,');
      const { bootstrap } = await loadPanel();
      await runOnFakeClock(() => bootstrap());
      expect(calls('create_note_window')).toEqual([]);
      expect(consoleLines).toContain('[bootstrap] 恢复便签: openIds=[], notes=2条');
    });

    it.each([
      ['an autostart launch hides the panel after the windows are reopened', true, false, true],
      ['showPanelOnStart keeps it visible', true, true, false],
      ['a normal launch keeps it visible', false, false, false],
    ])('%s', async (_what, launch, showPanelOnStart, hidden) => {
      storage.setItem(KEY, JSON.stringify({ openNoteIds: [1], showPanelOnStart }));
      bridge.on('is_autostart_launch', () => launch);
      const { bootstrap } = await loadPanel();
      await runOnFakeClock(() => bootstrap());
      const order = bridge.calls.map((call) => call.cmd).filter((cmd) => ['create_note_window', 'plugin:window|hide'].includes(cmd));
      expect(order).toEqual(hidden ? ['create_note_window', 'plugin:window|hide'] : ['create_note_window']);
      if (hidden) expect(calls('plugin:window|hide')[0].args).toEqual({ label: 'main' });
    });

    it('stays visible when the launch question fails', async () => {
      bridge.on('is_autostart_launch', () => {
        throw new Error('gone');
      });
      const { bootstrap } = await loadPanel();
      await expect(runOnFakeClock(() => bootstrap())).resolves.toBeUndefined();
      expect(calls('plugin:window|hide')).toEqual([]);
    });
  });
});

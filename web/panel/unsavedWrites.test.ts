import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { loadPage } from '../test-support/page';
import { SqliteBridge } from '../test-support/sqliteBridge';

let bridge: SqliteBridge;

beforeEach(async () => {
  bridge = new SqliteBridge();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  const page = await loadPage(bridge);
  await page.db.setupSchema();
  const db = bridge.open();
  db.exec(`INSERT INTO notes (id, content, pos_x, pos_y, create_time, update_time) VALUES
    (1, 'before', 10, 20, 1, 1000),
    (2, 'edited since', 0, 0, 1, 9000)`);
  db.close();
});

afterEach(() => {
  vi.restoreAllMocks();
  bridge.dispose();
});

const rows = () => {
  const db = bridge.open();
  try {
    return db.prepare('SELECT id, content, pos_x, pos_y, update_time FROM notes ORDER BY id').all();
  } finally {
    db.close();
  }
};

const UNCHANGED = [
  { id: 1, content: 'before', pos_x: 10, pos_y: 20, update_time: 1000 },
  { id: 2, content: 'edited since', pos_x: 0, pos_y: 0, update_time: 9000 },
];

/** The host's file of unsaved writes, as its two operations show it. */
function hostFile(entries: unknown[] | Error) {
  const forgotten: unknown[] = [];
  bridge.on('plugin:app|unsaved_writes', () => {
    if (entries instanceof Error) throw entries;
    return { entries };
  });
  bridge.on('plugin:app|forget_unsaved_writes', (args) => {
    forgotten.push(args.count);
    return null;
  });
  return forgotten;
}

async function run() {
  const { writeUnsavedWrites } = await import('./unsavedWrites');
  return writeUnsavedWrites();
}

describe('the last run\'s unsaved writes at start', () => {
  it('are written oldest first, leave a note written since alone, and are then dropped from the host\'s file', async () => {
    const forgotten = hostFile([
      { note: 1, patch: { content: 'before typed' }, time: 5000 },
      { note: 1, patch: { content: 'before typed while locked', pos_x: 30, pos_y: 40 }, time: 6000 },
      { note: 2, patch: { content: 'older than the edit' }, time: 8000 },
    ]);
    expect(await run()).toBe(true);
    expect(rows()).toEqual([
      { id: 1, content: 'before typed while locked', pos_x: 30, pos_y: 40, update_time: 6000 },
      UNCHANGED[1],
    ]);
    expect(forgotten).toEqual([3]);
  });

  it('that were all written since, or that the note holds already, say nothing and are dropped', async () => {
    const forgotten = hostFile([
      { note: 2, patch: { content: 'old' }, time: 100 },
      { note: 1, patch: { content: 'before', pos_x: 10 }, time: 5000 },
    ]);
    expect(await run()).toBe(false);
    expect(rows()).toEqual(UNCHANGED);
    expect(forgotten).toEqual([2]);
  });

  it.each([
    ['an entry that is no object', ['text']],
    ['a note id that is not one', [{ note: '1', patch: { content: 'x' }, time: 5000 }]],
    ['no time', [{ note: 1, patch: { content: 'x' } }]],
    ['an empty patch', [{ note: 1, patch: {}, time: 5000 }]],
    ['a key that is not a note column', [{ note: 1, patch: { 'content = 1; --': 'x' }, time: 5000 }]],
    ['a value of the wrong kind', [{ note: 1, patch: { pos_x: '12' }, time: 5000 }]],
    ['one good entry beside a bad one', [{ note: 1, patch: { content: 'x' }, time: 5000 }, null]],
  ])('that cannot be read (%s) change nothing and stay in the host\'s file', async (_what, entries) => {
    const forgotten = hostFile(entries);
    expect(await run()).toBe(false);
    expect(rows()).toEqual(UNCHANGED);
    expect(forgotten).toEqual([]);
  });

  it('change nothing while the host\'s file cannot be read', async () => {
    const forgotten = hostFile(new Error('the file of unsaved writes cannot be read: it is not valid JSON'));
    expect(await run()).toBe(false);
    expect(rows()).toEqual(UNCHANGED);
    expect(forgotten).toEqual([]);
  });

  it('stay in the host\'s file when notes.db cannot take them now', async () => {
    const forgotten = hostFile([{ note: 1, patch: { content: 'x' }, time: 5000 }]);
    const db = bridge.open();
    db.exec('DROP TABLE notes');
    db.close();
    expect(await run()).toBe(false);
    expect(forgotten).toEqual([]);
  });
});

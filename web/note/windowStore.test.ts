// A note window's store holds its own note alone, yet everything the window
// does with it comes out as it did when the store held every live note: each
// case runs once on a store that loads them all and once on the window's.
import { copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { installMemoryStorage } from '../test-support/memoryStorage';
import { loadPage, type Page } from '../test-support/page';
import { monitorOf, SqliteBridge } from '../test-support/sqliteBridge';
import type { NoteRecord } from '../shared/types';

const NOW = 1_700_000_000_000;
const OWN = 7;
const LIVE = 1000;

let fixtureDir: string;
let fixture: string;
const bridges: SqliteBridge[] = [];

// 1,000 live notes of a few hundred bytes, a handful in the trash, and this
// window's note 7 among them with a style of its own.
beforeAll(async () => {
  fixtureDir = mkdtempSync(join(tmpdir(), 'varu-window-store-'));
  fixture = join(fixtureDir, 'notes.db');
  const bridge = new SqliteBridge({ file: fixture });
  const page = await loadPage(bridge);
  await page.db.setupSchema();
  const db = bridge.open();
  const insert = db.prepare(
    'INSERT INTO notes (id, content, bg_color, font_size, is_top, is_delete, pos_x, pos_y, create_time, update_time) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)',
  );
  db.transaction(() => {
    for (let id = 1; id <= LIVE + 5; id++) {
      const trashed = id > LIVE ? 1 : 0;
      const own = id === OWN;
      insert.run(id, own ? 'the window\'s own text' : `note ${id} ${'x'.repeat(id % 300)}`, own ? '#93c5fd' : '#fef08a',
        own ? 18 : 14, id % 97 === 0 ? 1 : 0, trashed, 40 + id, 60 + id, NOW - id * 1000, NOW - id * 1000);
    }
  })();
  db.close();
  bridge.dispose();
});

afterAll(() => rmSync(fixtureDir, { recursive: true, force: true }));

beforeEach(() => {
  installMemoryStorage();
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(NOW);
});

afterEach(async () => {
  for (const bridge of bridges.splice(0)) {
    await bridge.settle();
    bridge.dispose();
  }
  vi.useRealTimers();
  vi.restoreAllMocks();
});

interface Window {
  bridge: SqliteBridge;
  page: Page;
  actions: typeof import('./noteActions');
  /** The window's note as the store holds it. */
  record(): NoteRecord | undefined;
  row(id: number): Record<string, unknown> | undefined;
}

/**
 * Note `id`'s window started on a copy of the fixture (prepared by `before`),
 * its store loading every live note (`whole`) or its own note alone.
 */
async function startWindow(whole: boolean, id = OWN, before?: (db: ReturnType<SqliteBridge['open']>) => void): Promise<Window> {
  const dir = mkdtempSync(join(tmpdir(), 'varu-window-'));
  const file = join(dir, 'notes.db');
  copyFileSync(fixture, file);
  const bridge = new SqliteBridge({ file, monitor: monitorOf(1920, 1080, 1.5) });
  bridges.push(bridge);
  const dispose = bridge.dispose.bind(bridge);
  bridge.dispose = () => {
    dispose();
    rmSync(dir, { recursive: true, force: true });
  };
  if (before) {
    const db = bridge.open();
    before(db);
    db.close();
  }
  bridge.on('create_note_window', () => null);
  const page = await loadPage(bridge, `note-${id}`);
  const actions = await import('./noteActions');
  const store = page.notes.useNoteStore.getState();
  await store.ensureDb(whole ? undefined : id);
  await store.addNoteById(id);
  await bridge.settle();
  return {
    bridge,
    page,
    actions,
    record: () => actions.storeRecord(id),
    row(rowId) {
      const db = bridge.open();
      try {
        return db.prepare('SELECT * FROM notes WHERE id = ?').get(rowId) as Record<string, unknown> | undefined;
      } finally {
        db.close();
      }
    },
  };
}

/** A handle on the window as its note card gives one to the actions. */
function handle(w: Window, id = OWN) {
  let shown = w.record() ?? null;
  return {
    id,
    saver: { reset: () => undefined } as never,
    shown: () => shown,
    show: (next: NoteRecord) => { shown = next; },
    closeMenus: () => undefined,
  };
}

const cloneRow = (w: Window) => {
  const opened = w.bridge.calls.filter((c) => c.cmd === 'create_note_window').map((c) => c.args);
  const id = opened.at(-1)?.noteId as number | undefined;
  return { opened, row: id === undefined ? undefined : w.row(id) };
};

// What the window ends with: its own record, the rows it wrote, the windows it opened.
const cases: { what: string; id?: number; before?: (db: ReturnType<SqliteBridge['open']>) => void; act(w: Window): Promise<unknown> }[] = [
  {
    what: 'its note, shown as stored',
    act: async (w) => w.record(),
  },
  {
    what: 'a note it had to make at start lands at the cascade place',
    id: 2000,
    act: async (w) => ({ record: w.record(), row: w.row(2000) }),
  },
  {
    what: 'the same with three more notes trashed: only live ones count',
    id: 2000,
    before: (db) => db.exec('UPDATE notes SET is_delete = 1 WHERE id IN (11, 12, 13)'),
    act: async (w) => w.row(2000),
  },
  {
    what: 'a clone: its place, text and looks, and the window it opens',
    act: async (w) => {
      vi.setSystemTime(NOW + 5000);
      await w.actions.cloneNote(handle(w));
      return { ...cloneRow(w), record: w.record() };
    },
  },
  {
    what: 'two clones one after the other step along the cascade',
    act: async (w) => {
      vi.setSystemTime(NOW + 5000);
      await w.actions.cloneNote(handle(w));
      vi.setSystemTime(NOW + 6000);
      await w.actions.cloneNote(handle(w));
      return cloneRow(w);
    },
  },
  {
    what: 'the record after its own saves',
    act: async (w) => {
      const store = w.page.notes.useNoteStore.getState();
      vi.setSystemTime(NOW + 100);
      await store.updateNote(OWN, { content: 'typed', pos_x: 300.5, font_size: 20 });
      vi.setSystemTime(NOW + 200);
      await store.updateNote(OWN, { is_top: 1, bg_color: '#fda4af' });
      return { record: w.record(), row: w.row(OWN), export: store.exportNote(OWN) };
    },
  },
  {
    what: 'a restore that replaced the note with another text',
    act: async (w) => {
      const db = w.bridge.open();
      db.prepare("UPDATE notes SET content = 'restored', pos_x = 5 WHERE id = ?").run(OWN);
      db.close();
      await w.actions.takeRestored(handle(w));
      return w.record();
    },
  },
];

describe("a note window's store", () => {
  it.each(cases)('$what: as with every note loaded', async ({ id = OWN, before, act }) => {
    const whole = await startWindow(true, id, before);
    const expected = await act(whole);
    const own = await startWindow(false, id, before);
    const got = await act(own);
    expect(got).toEqual(expected);
    expect(got).not.toBeUndefined();
  });

  it(`holds its own note alone with ${LIVE} in the database, and never reads them all`, async () => {
    const w = await startWindow(false);
    w.bridge.clearRecords();
    await w.actions.cloneNote(handle(w));
    await w.actions.takeRestored(handle(w));
    await w.page.notes.useNoteStore.getState().updateNote(OWN, { content: 'x' });
    expect(w.page.notes.useNoteStore.getState().notes.map((n) => n.id)).toEqual([OWN]);
    const selects = w.bridge.calls.filter((c) => c.cmd.startsWith('plugin:sql|select')).map((c) => String(c.args.query));
    expect(selects.filter((q) => !/WHERE id = \?|COUNT\(\*\)/.test(q))).toEqual([]);
  });

  it('starting, a window whose note is live reads that one row once', async () => {
    const w = await startWindow(false);
    const selects = w.bridge.calls.filter((c) => c.cmd.startsWith('plugin:sql|select')).map((c) => [c.args.query, c.args.values]);
    expect(selects).toEqual([['SELECT * FROM notes WHERE id = ? AND is_delete = 0', [OWN]]]);
  });

  it('a note in the trash leaves the store empty, as before', async () => {
    const w = await startWindow(false, LIVE + 1);
    expect(w.page.notes.useNoteStore.getState().notes).toEqual([]);
  });

  it('places a clone after notes another page made since the window opened', async () => {
    const w = await startWindow(false);
    const db = w.bridge.open();
    db.prepare("INSERT INTO notes (content, is_delete) VALUES ('from the panel', 0)").run();
    db.close();
    await w.actions.cloneNote(handle(w));
    // 1,001 live notes before the clone, not the 1,000 the window met: one
    // step along the run of ten from the centre, 510.
    expect(cloneRow(w).row).toMatchObject({ pos_x: 510 + 28, pos_y: 20 });
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SqliteBridge } from '../test-support/sqliteBridge';
import { installMemoryStorage } from '../test-support/memoryStorage';
import { loadPage, type Page } from '../test-support/page';
import type { NoteRecord } from './types';

const EXPORTED_AT = 1_700_000_000_000;

let bridge: SqliteBridge;
let page: Page;

beforeEach(async () => {
  installMemoryStorage();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  bridge = new SqliteBridge();
  page = await loadPage(bridge);
  await page.db.setupSchema();
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  bridge.dispose();
});

const store = () => page.notes.useNoteStore.getState();
const withEntries = (...notes: unknown[]) => JSON.stringify({ version: 1, exportedAt: 0, notes });

function rows(): NoteRecord[] {
  const db = bridge.open();
  const all = db.prepare('SELECT * FROM notes ORDER BY id').all() as NoteRecord[];
  db.close();
  return all;
}

function seedThreeNotes(): void {
  const db = bridge.open();
  db.exec(`INSERT INTO notes (id, content, bg_color, font_size, font_color, is_top, is_locked, is_delete,
      pos_x, pos_y, width, height, mode, create_time, update_time, font_family) VALUES
    (2, '买菜 "牛奶"
第二行', '#fda4af', 16, '#dc2626', 1, 1, 0, 100, 120.5, 260, 220, 'normal', 1000, 2000, '''SimSun'', ''宋体'', serif'),
    (5, '[{"text":"a","done":true}]', '#fef08a', 14, '#333333', 0, 0, 0, 300, 40, 300.25, 200, 'todo', 3000, 4000, 'Microsoft YaHei'),
    (9, 'gone', '#d4d4d4', 12, '#555555', 0, 0, 1, -20, 0, 260, 220, 'normal', 5000, 6000, '''Consolas'', ''Courier New'', monospace')`);
  db.close();
}

// The two-space backup of the three rows above, written out by hand.
const EXPECTED_BACKUP = `{
  "version": 1,
  "exportedAt": 1700000000000,
  "notes": [
    {
      "id": 2,
      "content": "买菜 \\"牛奶\\"\\n第二行",
      "bg_color": "#fda4af",
      "font_size": 16,
      "font_color": "#dc2626",
      "is_top": 1,
      "is_locked": 1,
      "is_delete": 0,
      "pos_x": 100,
      "pos_y": 120.5,
      "width": 260,
      "height": 220,
      "mode": "normal",
      "create_time": 1000,
      "update_time": 2000,
      "font_family": "'SimSun', '宋体', serif"
    },
    {
      "id": 5,
      "content": "[{\\"text\\":\\"a\\",\\"done\\":true}]",
      "bg_color": "#fef08a",
      "font_size": 14,
      "font_color": "#333333",
      "is_top": 0,
      "is_locked": 0,
      "is_delete": 0,
      "pos_x": 300,
      "pos_y": 40,
      "width": 300.25,
      "height": 200,
      "mode": "todo",
      "create_time": 3000,
      "update_time": 4000,
      "font_family": "Microsoft YaHei"
    },
    {
      "id": 9,
      "content": "gone",
      "bg_color": "#d4d4d4",
      "font_size": 12,
      "font_color": "#555555",
      "is_top": 0,
      "is_locked": 0,
      "is_delete": 1,
      "pos_x": -20,
      "pos_y": 0,
      "width": 260,
      "height": 220,
      "mode": "normal",
      "create_time": 5000,
      "update_time": 6000,
      "font_family": "'Consolas', 'Courier New', monospace"
    }
  ]
}`;

async function exportBackup(): Promise<string> {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(EXPORTED_AT);
  await store().exportAllNotes();
  vi.useRealTimers();
  return bridge.exportedBackups.at(-1)!;
}

describe('exportAllNotes', () => {
  it('writes every row, trash included, as the two-space backup file', async () => {
    seedThreeNotes();
    expect(await exportBackup()).toBe(EXPECTED_BACKUP);
  });

  it('writes an empty table as "notes": []', async () => {
    expect(await exportBackup()).toBe('{\n  "version": 1,\n  "exportedAt": 1700000000000,\n  "notes": []\n}');
  });

  it('passes a failing command on', async () => {
    bridge.on('export_all_notes', () => { throw new Error('receiving on a closed channel'); });
    await expect(store().exportAllNotes()).rejects.toBe('receiving on a closed channel');
  });
});

describe('importNotes', () => {
  it('overwrite restores every row of the backup, fonts included', async () => {
    seedThreeNotes();
    const before = rows();
    const backup = await exportBackup();
    const db = bridge.open();
    db.exec("DELETE FROM notes; INSERT INTO notes (id, content) VALUES (42, 'not in the file')");
    db.close();

    bridge.importAnswers.push(backup);
    expect(await store().importNotes(false)).toBe(3);
    expect(rows()).toEqual(before);
    expect(store().notes.map((n) => n.id)).toEqual([2, 5]); // reloaded: the live notes
  });

  describe('merge', () => {
    // The user's notes; the file below holds ids that some of them use.
    function seedUserNotes(): void {
      const db = bridge.open();
      db.exec(`INSERT INTO notes (id, content, create_time, update_time, is_delete, pos_x, font_family) VALUES
        (1, 'mine', 100, 200, 0, 10, 'SimSun'),
        (2, 'two, edited since', 300, 400, 0, 20, 'SimSun'),
        (3, 'three', 500, 600, 0, 30, 'SimSun'),
        (4, 'in the trash', 50, 60, 1, 40, 'SimSun')`);
      db.close();
    }
    const file = {
      version: 1,
      exportedAt: 0,
      notes: [
        { id: 1, content: 'another note with id 1', create_time: 900, update_time: 950, pos_x: 1 },
        { id: 2, content: 'two, older', create_time: 300, update_time: 350, pos_x: 2 },
        { id: 3, content: 'three, newer', create_time: 500, update_time: 700, pos_x: 3, is_delete: 1, font_family: 'KaiTi' },
        { id: 4, content: 'in the trash', create_time: 50, update_time: 60, is_delete: 1, pos_x: 4 },
        { id: 10, content: 'free id', create_time: 1000, update_time: 1100, pos_x: 5 },
        { content: 'no id', create_time: 1200, update_time: 1300, pos_x: 6 },
      ],
    };
    const summary = () => rows().map((r) => [r.id, r.content, r.create_time, r.update_time, r.is_delete, r.pos_x, r.font_family]);

    it('keeps every note the user has, updates the same notes only from a later entry, adds the rest', async () => {
      seedUserNotes();
      bridge.importAnswers.push(JSON.stringify(file));
      expect(await store().importNotes(true)).toBe(4);
      expect(summary()).toEqual([
        [1, 'mine', 100, 200, 0, 10, 'SimSun'], // id 1 is another note's: kept
        [2, 'two, edited since', 300, 400, 0, 20, 'SimSun'], // the file's copy is older: kept
        [3, 'three, newer', 500, 700, 1, 3, 'KaiTi'], // the file's copy is later: replaced whole
        [4, 'in the trash', 50, 60, 1, 40, 'SimSun'], // the same as the file's: untouched
        [5, 'another note with id 1', 900, 950, 0, 1, 'Microsoft YaHei'], // added with a new id
        [10, 'free id', 1000, 1100, 0, 5, 'Microsoft YaHei'], // a free id is kept
        [11, 'no id', 1200, 1300, 0, 6, 'Microsoft YaHei'],
      ]);
      expect(store().notes.map((n) => n.id).sort((a, b) => a - b)).toEqual([1, 2, 5, 10, 11]); // reloaded: 3 is in the trash now
    });

    it('writes nothing when the same file is merged again', async () => {
      seedUserNotes();
      bridge.importAnswers.push(JSON.stringify(file));
      await store().importNotes(true);
      const after = rows();
      bridge.importAnswers.push(JSON.stringify(file));
      expect(await store().importNotes(true)).toBe(0);
      expect(rows()).toEqual(after);
      // nor after the user edited one of the merged notes
      const db = bridge.open();
      db.exec("UPDATE notes SET content = 'three, edited', update_time = 800 WHERE id = 3");
      db.close();
      const edited = rows();
      bridge.importAnswers.push(JSON.stringify(file));
      expect(await store().importNotes(true)).toBe(0);
      expect(rows()).toEqual(edited);
    });

    // The rules, entry after entry, over a plain map of the rows: what any
    // number of entries must come to.
    type Row = { id: number; content: string; create_time: number; update_time: number };
    function mergedByTheRules(held: Row[], entries: Partial<Row>[]): { rows: Row[]; written: number } {
      const table = new Map(held.map((row) => [row.id, row]));
      let lastId = Math.max(0, ...table.keys());
      let written = 0;
      for (const entry of entries) {
        const row = { id: entry.id ?? 0, content: entry.content ?? '', create_time: entry.create_time ?? 0, update_time: entry.update_time ?? 0 };
        const onId = entry.id == null ? undefined : table.get(entry.id);
        if (onId && onId.create_time === row.create_time) {
          if (onId.update_time >= row.update_time) continue;
        } else if ([...table.values()].some((r) => r.create_time === row.create_time && r.update_time === row.update_time && r.content === row.content)) {
          continue;
        } else if (onId || entry.id == null) {
          row.id = lastId + 1;
        }
        lastId = Math.max(lastId, row.id);
        table.set(row.id, row);
        written++;
      }
      return { rows: [...table.values()].sort((a, b) => a.id - b.id), written };
    }

    // The entries of each kind for the i-th held row of that kind (ids 1000 * kind + i).
    const KINDS: [string, (row: Row) => Partial<Row>[]][] = [
      ['a free id', (row) => [{ ...row, id: row.id + 100_000, create_time: row.id * 7 }]],
      ['the same note, later', (row) => [{ ...row, content: `${row.content}, edited`, update_time: row.update_time + 1 }]],
      ['the same note, older', (row) => [{ ...row, content: 'older', update_time: row.update_time - 1 }]],
      ['the same note as it is', (row) => [row]],
      ['another note on the id', (row) => [{ ...row, content: 'other', create_time: row.create_time + 1 }]],
      ['no id', (row) => [{ content: `no id ${row.id}`, create_time: row.id, update_time: row.id }]],
      ['a copy of a row under a free id', (row) => [{ ...row, id: row.id + 200_000 }]],
      ['a copy of a row under an id another note holds', (row) => [{ ...row, id: row.id < 8400 ? row.id + 1 : row.id - 1 }]],
      ['the times of a row with other content, under a free id', (row) => [{ ...row, id: row.id + 300_000, content: 'same times' }]],
      // the row is replaced first, so its old copy has no twin any more
      ['a later copy, then the row as it was under a free id', (row) => [
        { ...row, update_time: row.update_time + 3 }, { ...row, id: row.id + 400_000 },
      ]],
    ];

    it('follow the rules at scale, every kind of entry mixed with the others; a second merge writes nothing', async () => {
      const perKind = 300;
      const held: Row[] = KINDS.flatMap((_, kind) => Array.from({ length: perKind }, (_, i) => {
        const id = 1000 * (kind + 1) + i;
        return { id, content: `held ${id}`, create_time: id * 10, update_time: id * 10 + 5 };
      }));
      const db = bridge.open();
      const insert = db.prepare('INSERT INTO notes (id, content, create_time, update_time) VALUES (?, ?, ?, ?)');
      db.transaction(() => held.forEach((r) => insert.run(r.id, r.content, r.create_time, r.update_time)))();
      db.close();
      const entries = Array.from({ length: perKind }, (_, i) => KINDS.flatMap(([, entriesOf], kind) => entriesOf(held[kind * perKind + i]))).flat();
      const expected = mergedByTheRules(held, entries);
      const summary = () => rows().map(({ id, content, create_time, update_time }) => ({ id, content, create_time, update_time }));

      bridge.importAnswers.push(withEntries(...entries));
      expect(await store().importNotes(true)).toBe(expected.written);
      expect(summary()).toEqual(expected.rows);
      bridge.importAnswers.push(withEntries(...entries));
      expect(await store().importNotes(true)).toBe(0);
      expect(summary()).toEqual(expected.rows);
    }, 60000);

    it('into an empty database keeps the ids and counts every entry', async () => {
      bridge.importAnswers.push(JSON.stringify(file));
      expect(await store().importNotes(true)).toBe(6);
      expect(rows().map((r) => [r.id, r.content])).toEqual([
        [1, 'another note with id 1'], [2, 'two, older'], [3, 'three, newer'], [4, 'in the trash'], [10, 'free id'], [11, 'no id'],
      ]);
    });
  });

  it('stores defaults for missing members', async () => {
    const file = { notes: [{ id: 1, is_top: 1, is_locked: null, font_family: null }, { id: 2, content: 'second' }, {}] };
    bridge.importAnswers.push(JSON.stringify(file));
    expect(await store().importNotes(false)).toBe(3);
    expect(rows().map((r) => [r.id, r.content, r.is_top, r.is_locked, r.font_family])).toEqual([
      [1, '', 1, 0, 'Microsoft YaHei'],
      [2, 'second', 0, 0, 'Microsoft YaHei'],
      [3, '', 0, 0, 'Microsoft YaHei'],
    ]);
  });

  it('writes a member named twice in an entry as the check read it, the later one', async () => {
    for (const merge of [false, true]) {
      bridge.importAnswers.push(`{"notes": [{"id": 4, "mode": "list", "mode": "todo", "create_time": ${merge ? 2 : 1}}]}`);
      expect(await store().importNotes(merge)).toBe(1);
    }
    expect(rows().map((r) => [r.id, r.mode])).toEqual([[4, 'todo'], [5, 'todo']]);
  });

  describe('a file that holds one id twice', () => {
    const note = (id: number, content: string, create_time: number, update_time: number) => ({ id, content, create_time, update_time });

    it('is refused whole by a restore, naming the id, and changes nothing', async () => {
      seedThreeNotes();
      const before = rows();
      bridge.importAnswers.push(withEntries(note(7, 'a', 1, 1), note(31, 'b', 1, 1), note(8, 'c', 1, 1), note(31, 'd', 2, 2)));
      const refusal = store().importNotes(false);
      await expect(refusal).rejects.toBeInstanceOf(page.backup.RepeatedIdError);
      await expect(refusal).rejects.toMatchObject({ id: 31 });
      expect(rows()).toEqual(before);
      expect(page.i18n.lookup('zh-CN', 'alert.restoreRepeatedId', { id: 31 })).toContain('31');
      expect(page.i18n.lookup('en', 'alert.restoreRepeatedId', { id: 31 })).toContain('31');
      expect(page.i18n.lookup('zh-TW', 'alert.restoreRepeatedId', { id: 31 })).toContain('31');
    });

    // Each entry goes by the merge's rules against the rows as the entries before it left them.
    it.each([
      ['the same note twice', [note(2, 'a', 10, 20), note(2, 'a', 10, 20)], [[2, 'a']], 1],
      ['the same note, then a later copy of it', [note(2, 'a', 10, 20), note(2, 'b', 10, 30)], [[2, 'b']], 2],
      ['the same note, then an older copy of it', [note(2, 'b', 10, 30), note(2, 'a', 10, 20)], [[2, 'b']], 1],
      ['two notes on one id', [note(2, 'a', 10, 20), note(2, 'z', 99, 99)], [[2, 'a'], [3, 'z']], 2],
      ['two notes on one id, the first again', [note(2, 'a', 10, 20), note(2, 'z', 99, 99), note(2, 'a', 10, 20)], [[2, 'a'], [3, 'z']], 2],
    ])('is merged by the rules, entry after entry: %s', async (_, entries, expected, count) => {
      bridge.importAnswers.push(withEntries(...entries));
      expect(await store().importNotes(true)).toBe(count);
      expect(rows().map((r) => [r.id, r.content])).toEqual(expected);
    });
  });

  it('answers 0 and changes nothing when the dialog is cancelled', async () => {
    seedThreeNotes();
    const before = rows();
    for (const merge of [false, true]) expect(await store().importNotes(merge)).toBe(0);
    expect(rows()).toEqual(before);
  });

  const good = { id: 3, content: 'good', pos_x: 10, mode: 'todo', is_top: 1, create_time: 5 };

  it.each([
    ['text that is not JSON', '{"notes": ['],
    ['a blank file', ' \n\t'],
    ['the JSON null', 'null'],
    ['a number', '5'],
    ['an object without notes', '{}'],
    ['a list', '[1,2,3]'],
    ['a notes member that is not a list', '{"notes": {}}'],
    ['an empty notes list', withEntries()],
    ['a null entry', withEntries(good, null)],
    ['a number entry', withEntries(7)],
    ['a list entry', withEntries([good])],
    ['an id "abc"', withEntries({ id: 'abc' })],
    ['an id 1e20', withEntries({ id: 1e20 })],
    ['an id 0', withEntries({ id: 0 })],
    ['an id 2.5', withEntries({ id: 2.5 })],
    ['a text pos_x', withEntries({ pos_x: 'left' })],
    ['a width as text digits', withEntries({ width: '260' })],
    ['a mode that is neither', withEntries({ mode: 'list' })],
    ['a flag 2', withEntries({ is_delete: 2 })],
    ['a flag true', withEntries({ is_top: true })],
    ['a content that is no text', withEntries({ content: ['a'] })],
    ['a font_family that is no text', withEntries({ font_family: 1 })],
    ['one bad entry among good ones', withEntries(good, { ...good, id: 4 }, { id: 6, create_time: 'yesterday' }, { ...good, id: 8 })],
  ])('refuses %s whole and changes nothing, in both modes', async (_, text) => {
    seedThreeNotes();
    const before = rows();
    for (const merge of [false, true]) {
      bridge.importAnswers.push(text);
      await expect(store().importNotes(merge)).rejects.toThrow();
    }
    expect(rows()).toEqual(before);
  });

  it('undoes an accepted restore that fails part-way, in both modes', async () => {
    seedThreeNotes();
    const before = rows();
    // The fourth row cannot be written, as with a full disk.
    const db = bridge.open();
    db.exec("CREATE TRIGGER refuse BEFORE INSERT ON notes WHEN NEW.content = 'boom' BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    db.close();
    const file = withEntries({ id: 2, content: 'new' }, { id: 40, content: 'a' }, { content: 'b' }, { id: 141, content: 'boom' });
    for (const merge of [false, true]) {
      bridge.importAnswers.push(file);
      await expect(store().importNotes(merge)).rejects.toMatch('database or disk is full');
    }
    expect(rows()).toEqual(before);
  });

  it('reads a file that starts with a byte-order mark like one without', async () => {
    seedThreeNotes();
    bridge.importAnswers.push(`\uFEFF${JSON.stringify({ version: 1, exportedAt: 0, notes: [{ id: 5, content: 'bom', create_time: 3000, update_time: 4001 }] })}`);
    expect(await store().importNotes(true)).toBe(1);
    expect(rows().find((r) => r.id === 5)!.content).toBe('bom');
    bridge.importAnswers.push('\uFEFF');
    expect(await store().importNotes(false)).toBe(0);
    expect(rows()).toHaveLength(3);
  });
});

describe('exportNote', () => {
  const note = (mode: 'normal' | 'todo', content: string): NoteRecord => ({
    id: 1, content, mode, bg_color: '#fef08a', font_size: 14, font_color: '#333333', font_family: 'Microsoft YaHei',
    is_top: 0, is_locked: 0, is_delete: 0, pos_x: 0, pos_y: 0, width: 260, height: 220,
    create_time: 1_000, update_time: 2_000,
  });
  const head = () =>
    `创建: ${new Date(1_000).toLocaleString()}\n更新: ${new Date(2_000).toLocaleString()}\n---\n`;

  it.each([
    ['a checklist', 'todo', '[{"text":"a","done":true},{"text":"b"},{"text":"c","done":false}]', '[x] a\n[ ] b\n[ ] c'],
    ['an empty checklist', 'todo', '[]', ''],
    ['a checklist holding plain text', 'todo', 'just text', 'just text'],
    ['a checklist holding a JSON object', 'todo', '{"text":"a"}', '{"text":"a"}'],
    ['a text note', 'normal', 'line 1\nline 2', 'line 1\nline 2'],
  ] as const)('exports %s', (_, mode, content, body) => {
    page.notes.useNoteStore.setState({ notes: [note(mode, content)] });
    expect(store().exportNote(1)).toBe(head() + body);
  });

  it('answers the empty text for a note the store does not hold', () => {
    expect(store().exportNote(1)).toBe('');
  });
});

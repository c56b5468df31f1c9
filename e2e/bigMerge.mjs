// A large backup merged over a database that shares some of its notes, built
// so that what the merge must leave is known entry by entry. The database
// holds notes 1 to 2000; the file holds `size` entries:
//   ids 2001..size   free ids, kept (every tenth in the trash);
//   ids 1..500       the same notes, updated later in the file: they replace the rows;
//   ids 501..1000    the same notes, older in the file: the rows stay;
//   ids 1001..1500   the rows exactly as they are: skipped;
//   ids 1501..2000   other notes on those ids: added with new ids after the largest, in file order.
// The free ids come first, so the new ids follow the largest of them.
import { writeFileSync } from 'node:fs';

export const HELD = 2000;

const WORDS = ['milk', 'meeting', 'invoice', '买菜', '周报', 'dentist', '火车票', 'gift', 'ποίημα', 'lorem ipsum'];

function contentOf(seed, label) {
  const words = Array.from({ length: 12 + (seed * 7919) % 140 }, (_, i) => WORDS[(seed + i * 3) % WORDS.length]);
  return `${label} ${seed}: ${words.join(' ')}`;
}

const row = (id, content, create, update, extra = {}) => ({
  id, content, bg_color: '#fef08a', font_size: 14, font_color: '#333333', is_top: 0, is_locked: 0, is_delete: 0,
  pos_x: 100 + (id % 40), pos_y: 100 + (id % 30), width: 260, height: 220, mode: 'normal',
  create_time: create, update_time: update, font_family: 'Microsoft YaHei', ...extra,
});

/** The notes the database holds before the merge. */
export function heldNotes() {
  return Array.from({ length: HELD }, (_, i) => {
    const id = i + 1;
    const create = id > 1500 ? 5_000_000 + id : 1_000_000 + id;
    return row(id, contentOf(id, 'held'), create, create + 1000);
  });
}

/** The backup's entries, in file order. */
export function backupEntries(size = 20000) {
  const entries = [];
  for (let id = HELD + 1; id <= size; id++) {
    const create = 10_000_000 + id;
    entries.push(row(id, contentOf(id, 'file'), create, create + 5, { is_delete: id % 10 === 0 ? 1 : 0 }));
  }
  for (let id = 1; id <= HELD; id++) {
    const create = 1_000_000 + id;
    if (id <= 500) entries.push(row(id, contentOf(id, 'later'), create, create + 2000));
    else if (id <= 1000) entries.push(row(id, contentOf(id, 'older'), create, create + 500));
    else if (id <= 1500) entries.push(row(id, contentOf(id, 'held'), create, create + 1000));
    else entries.push(row(id, contentOf(id, 'other'), 20_000_000 + id, 20_000_000 + id + 7));
  }
  return entries;
}

/** Writes the backup file as the program's backup writes one; answers its size in bytes. */
export function writeBackup(path, entries) {
  const text = JSON.stringify({ version: 1, exportedAt: 0, notes: entries }, null, 2);
  writeFileSync(path, text);
  return Buffer.byteLength(text);
}

/** Every row the merge must leave, by id, and how many notes it adds or updates. */
export function afterMerge(size = 20000) {
  const byId = new Map(heldNotes().map((note) => [note.id, note]));
  let written = 0;
  let nextId = size;
  for (const entry of backupEntries(size)) {
    const held = byId.get(entry.id);
    if (!held) {
      byId.set(entry.id, entry);
      written++;
    } else if (held.create_time === entry.create_time) {
      if (entry.update_time > held.update_time) {
        byId.set(entry.id, entry);
        written++;
      }
    } else {
      nextId++;
      byId.set(nextId, { ...entry, id: nextId });
      written++;
    }
  }
  return { rows: [...byId.values()].sort((a, b) => a.id - b.id), written };
}

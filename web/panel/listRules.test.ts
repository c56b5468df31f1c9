import { describe, expect, it } from 'vitest';
import type { NoteRecord } from '../shared/types';
import { filterNotes, localDate, sortNotes, todoSummary, truncatePreview, type SortDir, type SortKey } from './listRules';

const JAN_2024 = new Date(2024, 0, 15, 12).getTime();
const MAR_2026 = new Date(2026, 2, 3, 12).getTime();

function note(id: number, fields: Partial<NoteRecord> = {}): NoteRecord {
  return {
    id, content: '', bg_color: '#fef08a', font_size: 14, font_color: '#333333', is_top: 0, is_locked: 0,
    is_delete: 0, pos_x: 0, pos_y: 0, width: 260, height: 220, mode: 'normal',
    create_time: JAN_2024, update_time: JAN_2024, font_family: 'Microsoft YaHei', ...fields,
  };
}

describe('filterNotes', () => {
  const notes = [
    note(1, { content: 'Buy MILK today' }),
    note(2, { content: 'call mom', create_time: MAR_2026 }),
    note(3, { content: 'dentist', update_time: MAR_2026 }),
    note(4, { content: '[{"text":"eggs","done":false}]', mode: 'todo' }),
    note(5, { content: 'milk again ' }),
  ];
  const ids = (query: string) => filterNotes(notes, query).map((n) => n.id);

  it('returns the very list for an empty query', () => {
    expect(filterNotes(notes, '')).toBe(notes);
  });

  it.each([
    ['content in any letter case, list order kept', 'milk', [1, 5]],
    ['a query in capitals', 'MiLk', [1, 5]],
    ['an untrimmed query keeps its spaces', ' milk', [1]],
    ['the stored JSON of a checklist, keys included', 'text', [4]],
    ['nothing', 'zebra', []],
  ])('matches %s', (_what, query, expected) => {
    expect(ids(query as string)).toEqual(expected);
  });

  it('writes dates as the locale\'s own date text', () => {
    for (const ms of [JAN_2024, MAR_2026, 0]) expect(localDate(ms)).toBe(new Date(ms).toLocaleDateString());
  });

  it('finds notes by the local date of their creation or last change', () => {
    expect(localDate(MAR_2026)).toContain('2026');
    expect(ids('2026')).toEqual([2, 3]);
    expect(ids(localDate(MAR_2026))).toEqual([2, 3]);
  });
});

describe('sortNotes', () => {
  // Store order: pinned first, then the latest change first.
  const notes = [
    note(1, { is_top: 1, content: 'b', create_time: 20, update_time: 50 }),
    note(2, { is_top: 1, content: 'a', create_time: 10, update_time: 40 }),
    note(3, { content: 'c', create_time: 5, update_time: 30 }),
    note(4, { content: 'Ä', create_time: 40, update_time: 20 }),
    note(5, { content: 'a', create_time: 30, update_time: 10 }),
    note(6, { content: 'a', create_time: 30, update_time: 10 }),
  ];
  const order = (key: SortKey, dir: SortDir) => sortNotes(notes, key, dir).map((n) => n.id);

  it.each([
    ['update_time', 'desc', [1, 2, 3, 4, 5, 6]],
    ['update_time', 'asc', [2, 1, 5, 6, 4, 3]],
    ['create_time', 'desc', [1, 2, 4, 5, 6, 3]],
    ['create_time', 'asc', [2, 1, 3, 5, 6, 4]],
    // locale comparison puts "Ä" beside "a", not after "c"; equal contents keep the store order
    ['content', 'asc', [2, 1, 5, 6, 4, 3]],
    ['content', 'desc', [1, 2, 3, 4, 5, 6]],
  ] as const)('by %s %s: pinned first, equal notes stable', (key, dir, expected) => {
    expect(order(key, dir)).toEqual(expected);
  });

  it('leaves the given list as it was', () => {
    const before = notes.map((n) => n.id);
    sortNotes(notes, 'content', 'asc');
    expect(notes.map((n) => n.id)).toEqual(before);
  });
});

describe('truncatePreview', () => {
  it.each([
    ['blank text', '  \n ', ''],
    ['60 units in full', 'x'.repeat(60), 'x'.repeat(60)],
    ['61 units cut to 60 and an ellipsis', 'y'.repeat(61), `${'y'.repeat(60)}…`],
    ['short text untrimmed, line breaks kept', ' a\nb ', ' a\nb '],
  ])('%s', (_what, text, expected) => {
    expect(truncatePreview(text)).toBe(expected);
  });

  it('takes another limit', () => {
    expect(truncatePreview('abcdef', 3)).toBe('abc…');
  });
});

describe('todoSummary', () => {
  const items = (...entries: [string, boolean][]) => JSON.stringify(entries.map(([text, done]) => ({ text, done })));

  it.each([
    ['two items', items(['milk', true], ['eggs', false]), '1/2 · ✓ milk · ☐ eggs'],
    ['the empty array', '[]', '0/0 · '],
    ['blank content', '   ', ''],
    ['text that is no JSON falls back to the preview', 'plain words', 'plain words'],
    ['JSON that is no array', '{"text":"a"}', '{"text":"a"}'],
    ['more than three items', items(['a', true], ['b', false], ['c', true], ['d', false], ['e', false]), '2/5 · ✓ a · ☐ b · ✓ c · +2'],
    ['a broken entry among the items', '[null,{"text":"x","done":true}]', '1/2 · ☐  · ✓ x'],
  ])('%s', (_what, text, expected) => {
    expect(todoSummary(text)).toBe(expected);
  });

  it('cuts a long summary at 60 units and appends an ellipsis', () => {
    const long = items(['a'.repeat(30), true], ['b'.repeat(30), false], ['c', false], ['d', true], ['e', false]);
    const full = `2/5 · ✓ ${'a'.repeat(30)} · ☐ ${'b'.repeat(30)} · ☐ c · +2`;
    expect(todoSummary(long)).toBe(`${full.slice(0, 60)}…`);
    expect(todoSummary('x'.repeat(70))).toBe(`${'x'.repeat(60)}…`);
  });
});

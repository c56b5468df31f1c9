import { describe, expect, it } from 'vitest';
import { convertContent, countWords, noteTitle, readNoteIdFromUrl } from './noteRules';
import { addItem, editItem, parseTodo, removeItem, stringifyTodo, todoProgress, toggleItem } from './todo';

describe('readNoteIdFromUrl', () => {
  it.each([
    ['?id=12', 12],
    ['?id=%2012%20', 12],
    ['?id=1e2', 100],
    ['', null],
    ['?id=', null],
    ['?id=0', null],
    ['?id=-1', null],
    ['?id=-3', null],
    ['?id=abc', null],
    ['?id=12abc', null],
    ['?id=Infinity', null],
    ['?other=5', null],
  ])('%s gives %s', (search, id) => {
    expect(readNoteIdFromUrl(search)).toBe(id);
  });
});

describe('noteTitle', () => {
  it.each([
    ['', '便签'],
    ['  \n ', '便签'],
    ['  hello  ', 'hello - 便签'],
    ['line1\nline2 more', 'line1 line… - 便签'],
    ['0123456789', '0123456789 - 便签'],
    ['0123456789a', '0123456789… - 便签'],
    ['[{"text":"a","done":false}]', '[{"text":"… - 便签'],
  ])('%j', (content, title) => {
    expect(noteTitle(content, '便签')).toBe(title);
  });

  // Emoji outside the basic plane take two code units each.
  it.each([
    ['five emoji fill the ten units', '😀😀😀😀😀😀', '😀😀😀😀😀… - Note'],
    ['a cut inside an emoji falls before it', '123456789😀', '123456789… - Note'],
    ['after an odd run of emoji too', 'a😀😀😀😀😀', 'a😀😀😀😀… - Note'],
    ['an emoji that ends at the tenth unit stays', '12345678😀x', '12345678😀… - Note'],
    ['a lone first half at the cut goes too', '123456789\ud83dxy', '123456789… - Note'],
  ])('%s', (_name, content, title) => {
    expect(noteTitle(content, 'Note')).toBe(title);
  });

  // Characters of several code points are cut whole or not at all.
  it.each([
    ['a flag across the cut goes whole', 'abcdefgh🇨🇳xyz', 'abcdefgh… - Note'],
    ['a flag that ends at the cut stays', 'abcdef🇨🇳xyz', 'abcdef🇨🇳… - Note'],
    ['a family across the cut goes whole', 'abcde👨‍👩‍👧xyz', 'abcde… - Note'],
    ['a family that ends at the cut stays', 'ab👨‍👩‍👧x', 'ab👨‍👩‍👧… - Note'],
    ['a skin tone stays with its hand', 'abcdefg👍🏽xy', 'abcdefg… - Note'],
    ['a keycap keeps its digit', 'abcdefgh1️⃣x', 'abcdefgh… - Note'],
    ['a keycap that fits stays', 'abcdefg1️⃣x', 'abcdefg1️⃣… - Note'],
    ['a letter with a combining accent stays whole', 'abcdefghie\u0301x', 'abcdefghi… - Note'],
    ['one character longer than the title gives none of it', '👨‍👩‍👧‍👦 family', '… - Note'],
  ])('%s', (_name, content, title) => {
    expect(noteTitle(content, 'Note')).toBe(title);
  });
});

describe('countWords', () => {
  it.each([
    ['hello world\n', 'normal', { chars: 12, words: 2, items: 0 }],
    ['你好世界', 'normal', { chars: 4, words: 1, items: 0 }],
    ['   \n\t', 'normal', { chars: 5, words: 0, items: 0 }],
    ['', 'normal', { chars: 0, words: 0, items: 0 }],
    ['  a   b\n\nc ', 'normal', { chars: 11, words: 3, items: 0 }],
    ['[{"text":"ab","done":false},{"text":"cde","done":true}]', 'todo', { chars: 5, words: 0, items: 2 }],
    ['[{"done":true},null,{"text":7}]', 'todo', { chars: 0, words: 0, items: 3 }],
    ['not json', 'todo', { chars: 0, words: 0, items: 0 }],
    ['{"text":"x"}', 'todo', { chars: 0, words: 0, items: 0 }],
  ])('%j in %s', (content, mode, expected) => {
    expect(countWords(content, mode)).toEqual(expected);
  });
});

describe('convertContent', () => {
  it.each([
    ['text to checklist drops blank lines and trims', 'a\n\n  b ', 'todo', '[{"text":"a","done":false},{"text":"b","done":false}]'],
    ['an empty note stays empty', '', 'todo', ''],
    ['a blank note stays as it is', '  \n ', 'todo', '  \n '],
    ['checklist to text marks ticked items', '[{"text":"a","done":true},{"text":"b","done":false}]', 'normal', '✓ a\nb'],
    ['an empty checklist gives empty text', '[]', 'normal', ''],
    ['content that is no JSON array stays', '{"text":"a"}', 'normal', '{"text":"a"}'],
    ['plain text stays in text mode', 'just text', 'normal', 'just text'],
    ['ticks do not survive a switch back', '✓ a\nb', 'todo', '[{"text":"✓ a","done":false},{"text":"b","done":false}]'],
  ] as const)('%s', (_name, source, target, expected) => {
    expect(convertContent(source, target)).toBe(expected);
  });
});

describe('checklist content', () => {
  it('is compact JSON with text before done and non-ASCII as itself', () => {
    expect(stringifyTodo([{ text: '牛奶 milk', done: false }, { text: 'bread', done: true }])).toBe(
      '[{"text":"牛奶 milk","done":false},{"text":"bread","done":true}]',
    );
    expect(stringifyTodo([])).toBe('[]');
  });

  it.each([
    ['[{"text":"a","done":true}]', [{ text: 'a', done: true }]],
    ['not json', []],
    ['{"a":1}', []],
    ['42', []],
    ['', []],
  ])('parseTodo(%j)', (content, items) => {
    expect(parseTodo(content)).toEqual(items);
  });

  it('operations build new lists and keep keys an item brought along', () => {
    const items = parseTodo('[{"text":"a","done":false,"id":"x1"},{"text":"b","done":true}]');
    const before = JSON.stringify(items);
    expect(stringifyTodo(toggleItem(items, 0))).toBe('[{"text":"a","done":true,"id":"x1"},{"text":"b","done":true}]');
    expect(stringifyTodo(editItem(items, 0, ' a2 '))).toBe('[{"text":" a2 ","done":false,"id":"x1"},{"text":"b","done":true}]');
    expect(editItem(items, 1, '')[1]).toEqual({ text: '', done: true });
    expect(removeItem(items, 0)).toEqual([{ text: 'b', done: true }]);
    expect(addItem(items, '  c  ')?.[2]).toEqual({ text: 'c', done: false });
    expect(addItem(items, '   ')).toBeNull();
    expect(JSON.stringify(items)).toBe(before);
  });

  it.each([
    [[], { done: 0, total: 0, complete: false }],
    [[{ text: 'a', done: true }], { done: 1, total: 1, complete: true }],
    [[{ text: 'a', done: true }, { text: 'b', done: false }], { done: 1, total: 2, complete: false }],
  ])('progress of %j', (items, expected) => {
    expect(todoProgress(items)).toEqual(expected);
  });
});

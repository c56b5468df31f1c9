import { describe, expect, it } from 'vitest';
import { splitHighlight } from './highlight';

const render = (text: string, query: string) =>
  splitHighlight(text, query).map((p) => (p.mark ? `[${p.text}]` : p.text)).join('');

describe('splitHighlight', () => {
  it.each([
    ['a blank query marks nothing', 'Hello world', '  ', 'Hello world'],
    ['every occurrence, in the text\'s own letter case', 'Milk and MILK', 'milk', '[Milk] and [MILK]'],
    ['overlapping occurrences: the search goes on after the previous one', 'aaaa', 'aa', '[aa][aa]'],
    ['an odd overlap leaves the rest plain', 'aaa', 'aa', '[aa]a'],
    ['the untrimmed query keeps its space', 'go to town', 'o ', 'g[o ]t[o ]town'], ['a query with a leading space', 'to town', ' t', 'to[ t]own'],
    ['a match at both ends', 'abxab', 'ab', '[ab]x[ab]'],
    ['no match', 'abc', 'z', 'abc'],
    ['a character whose lower case is longer', 'İstanbul city', 'city', 'İstanbul [city]'],
  ])('%s', (_what, text, query, expected) => {
    expect(render(text, query)).toBe(expected);
  });

  it('splits into marked and plain pieces', () => {
    expect(splitHighlight('xAbyab', 'ab')).toEqual([
      { text: 'x', mark: false },
      { text: 'Ab', mark: true },
      { text: 'y', mark: false },
      { text: 'ab', mark: true },
    ]);
  });
});

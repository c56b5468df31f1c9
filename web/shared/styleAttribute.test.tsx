// @vitest-environment happy-dom
import { cleanup, render } from '@testing-library/preact';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { watchStyleReads } from '../test-support/styleReads';
import { styleText, writeStylesAsAttributes } from './styleAttribute';

describe('styleText', () => {
  it.each([
    ['names in CSS case', { fontSize: '14px', backgroundColor: '#fff' }, 'font-size: 14px; background-color: #fff'],
    ['custom properties as they are', { '--note-bg': '#fef08a' }, '--note-bg: #fef08a'],
    ['px on bare lengths, none on unitless numbers', { top: 0, width: 12, zIndex: 10, opacity: 0.5, lineHeight: 1.4 }, 'top: 0px; width: 12px; z-index: 10; opacity: 0.5; line-height: 1.4'],
    ['empty and missing values left out', { color: '', fontSize: undefined, top: null, left: '3px' }, 'left: 3px'],
    ['quoted font lists kept', { fontFamily: "'Microsoft YaHei', \"微软雅黑\", sans-serif" }, "font-family: 'Microsoft YaHei', \"微软雅黑\", sans-serif"],
  ])('writes %s', (_, style, text) => {
    expect(styleText(style)).toBe(text);
  });

  // A stored colour or font that could reach past its own declaration is
  // dropped whole, as element.style drops a value it cannot parse.
  it.each([
    ['a second declaration', 'red; display: none'],
    ['a closing brace', 'red } body {'],
    ['!important', 'red !important'],
    ['a comment swallowing the rest', 'red /*'],
    ['an escape', 'r\\65 d'],
    ['an unclosed quote', "'Arial, sans-serif"],
    ['markup', '</style>'],
  ])('leaves out a value with %s', (_, value) => {
    expect(styleText({ color: value, fontSize: '14px' })).toBe('font-size: 14px');
  });
});

describe('writeStylesAsAttributes', () => {
  beforeAll(() => writeStylesAsAttributes());
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  it('gives HTML elements their style as an attribute without reading element.style', () => {
    const reads = watchStyleReads();
    const view = render(<div class="card" style={{ background: 'rgba(1, 2, 3, 0.5)', fontSize: 14 }} />);
    const card = view.container.querySelector('.card')!;
    expect(card.getAttribute('style')).toBe('background: rgba(1, 2, 3, 0.5); font-size: 14px');

    view.rerender(<div class="card" style={{ color: '#333' }} />);
    expect(card.getAttribute('style')).toBe('color: #333');
    view.rerender(<div class="card" style={undefined} />);
    expect(card.hasAttribute('style')).toBe(false);
    expect(reads).toEqual([]);
  });

  it('leaves the style of SVG elements to Preact', () => {
    const view = render(
      <svg>
        <path d="M0 0" style={{ fill: 'red' }} />
      </svg>,
    );
    expect(view.container.querySelector('path')!.getAttribute('style')).toContain('fill: red');
  });
});

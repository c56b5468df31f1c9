import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { NOTE_ICONS_CSS, noteIconNames, noteIconsCss } from '../../tools/noteIcons.mjs';
import { NOTE_ICONS } from './noteIconNames';

describe('note icons', () => {
  it('the style sheet holds the listed icons, as lucide-preact draws them now', async () => {
    // Fails after a lucide-preact update or a change to the list until
    // `node tools/noteIcons.mjs` has written the sheet again.
    expect(noteIconNames()).toEqual([...NOTE_ICONS]);
    expect(readFileSync(NOTE_ICONS_CSS, 'utf8')).toBe(await noteIconsCss(NOTE_ICONS));
  });
});

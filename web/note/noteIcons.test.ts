import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { NOTE_ICON_SHAPES_FILE, noteIconNames, noteIconShapes } from '../../tools/noteIcons.mjs';
import { NOTE_ICONS } from './noteIconNames';

describe('note icons', () => {
  it('the shapes module holds the listed icons, as lucide-preact draws them now', async () => {
    // Fails after a lucide-preact update or a change to the list until
    // `node tools/noteIcons.mjs` has written the module again.
    expect(noteIconNames()).toEqual([...NOTE_ICONS]);
    expect(readFileSync(NOTE_ICON_SHAPES_FILE, 'utf8')).toBe(await noteIconShapes(NOTE_ICONS));
  });
});

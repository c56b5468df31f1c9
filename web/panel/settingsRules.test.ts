import { describe, expect, it } from 'vitest';
import { lookup } from '../shared/i18n';
import {
  OPACITY_PRESETS,
  RETENTION_DAYS,
  appearanceChoice,
  appearanceLabelKey,
  darkModeOf,
  isPresetActive,
  limitPlaceholder,
  listPlaceholder,
  opacityFromSlider,
  opacityPercent,
  retentionLabel,
} from './settingsRules';

const en = (key: string) => lookup('en', key);

describe('opacity', () => {
  const active = (opacity: number) => OPACITY_PRESETS.filter((p) => isPresetActive(p, opacity)).map((p) => p.v);

  it('the slider at 55 stores 0.55 and lights no preset', () => {
    expect(opacityFromSlider(55)).toBe(0.55);
    expect(active(0.55)).toEqual([]);
  });

  it('the slider at 90 lights the 90% preset, and that preset puts the slider at 90', () => {
    expect(active(opacityFromSlider(90))).toEqual([0.9]);
    expect(opacityPercent(0.9)).toBe(90);
  });

  it.each([[1, 100], [0.3, 30], [0.555, 56], [0.07 * 10, 70]])('%s shows as %s%%', (opacity, percent) => {
    expect(opacityPercent(opacity)).toBe(percent);
  });
});

describe('placeholder', () => {
  it.each([
    ['20 units stay', 'a'.repeat(20), 'a'.repeat(20)],
    ['a 21st unit is refused', 'b'.repeat(21), 'b'.repeat(20)],
    ['spaces are kept', '  hi  ', '  hi  '],
    ['units, not characters: an emoji counts twice', '😀'.repeat(11), '😀'.repeat(10)],
  ])('%s', (_what, text, expected) => {
    expect(limitPlaceholder(text)).toBe(expected);
  });

  it('an empty placeholder makes the lists show the default one', () => {
    expect(listPlaceholder('', en)).toBe(en('settings.defaultPlaceholder'));
    expect(listPlaceholder('mine', en)).toBe('mine');
  });
});

describe('retention options', () => {
  it('offers 1 to 90 days, "day" for one and the plural for the rest', () => {
    expect(RETENTION_DAYS).toEqual([1, 3, 7, 14, 30, 60, 90]);
    expect(RETENTION_DAYS.map((n) => retentionLabel(n, en))).toEqual([
      '1 day', '3 days', '7 days', '14 days', '30 days', '60 days', '90 days',
    ]);
  });
});

describe('appearance', () => {
  it.each([
    [null, 'auto'], [true, 'dark'], [false, 'light'],
  ] as const)('darkMode %s is the choice %s and back', (darkMode, choice) => {
    expect(appearanceChoice(darkMode)).toBe(choice);
    expect(darkModeOf(choice)).toBe(darkMode);
  });

  it.each([
    [null, true, 'settings.darkModeSystem'],
    [null, false, 'settings.lightModeSystem'],
    [true, true, 'settings.darkMode'],
    [false, false, 'settings.lightMode'],
  ] as const)('darkMode %s, effective dark %s reads %s', (darkMode, effective, key) => {
    expect(appearanceLabelKey(darkMode, effective)).toBe(key);
  });
});

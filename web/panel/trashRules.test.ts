import { describe, expect, it } from 'vitest';
import { lookup, type Translate } from '../shared/i18n';
import { DAY_MS, trashCountdown } from './trashRules';

const t: Translate = (key, params) => lookup('en', key, params);
const NOW = 1_800_000_000_000;
const HOUR = 60 * 60 * 1000;

describe('trashCountdown with 30 days of retention', () => {
  it.each([
    ['trashed just now', 0, lookup('en', 'trash.deleteInDays', { days: 30 }), false],
    ['26 days ago: 4 days left', 26 * DAY_MS, lookup('en', 'trash.deleteInDays', { days: 4 }), false],
    ['27 days and an hour ago: 3 days left', 27 * DAY_MS + HOUR, lookup('en', 'trash.deleteInDays', { days: 3 }), true],
    ['29 days ago: 1 day left', 29 * DAY_MS, lookup('en', 'trash.deleteIn1Day'), true],
    ['29 days and 23 hours ago: still 1 day (rounded up)', 29 * DAY_MS + 23 * HOUR, lookup('en', 'trash.deleteIn1Day'), true],
    ['exactly 30 days ago', 30 * DAY_MS, lookup('en', 'trash.deletingSoon'), true],
    ['30 days and a minute ago', 30 * DAY_MS + 60_000, lookup('en', 'trash.deletingSoon'), true],
  ])('%s', (_what, ago, text, urgent) => {
    expect(trashCountdown(NOW - (ago as number), 30, t, NOW)).toEqual({ text, urgent });
  });

  it('follows the retention setting', () => {
    expect(trashCountdown(NOW, 7, t, NOW).text).toBe(lookup('en', 'trash.deleteInDays', { days: 7 }));
    expect(trashCountdown(NOW, 1, t, NOW)).toEqual({ text: lookup('en', 'trash.deleteIn1Day'), urgent: true });
  });
});

// How long a trashed note has before the store purges it.
import type { Translate } from '../shared/i18n';

export const DAY_MS = 24 * 60 * 60 * 1000;

export interface Countdown {
  text: string;
  urgent: boolean;
}

/** Whole days left (rounded up) from the time the note was trashed; 3 days or less is urgent. */
export function trashCountdown(updateTime: number, autoDeleteDays: number, t: Translate, now = Date.now()): Countdown {
  const deadline = updateTime + autoDeleteDays * DAY_MS;
  const daysLeft = Math.ceil((deadline - now) / DAY_MS);
  if (daysLeft <= 0) return { text: t('trash.deletingSoon'), urgent: true };
  if (daysLeft === 1) return { text: t('trash.deleteIn1Day'), urgent: true };
  return { text: t('trash.deleteInDays', { days: daysLeft }), urgent: daysLeft <= 3 };
}

// Every page hears its own "note-updated" broadcasts. The window applies
// patches from elsewhere to its store record, but its own come back late: an
// older own patch heard after a newer write would put the older values back.
// So each own patch is noted before it is written and recognised once when
// its broadcast comes back.
import type { NotePatch } from '../shared/types';

// Columns in name order: the host's event bus need not keep the key order.
function keyOf(patch: Readonly<Record<string, unknown>>): string {
  const entries = Object.entries(patch).filter(([column]) => column !== 'update_time');
  entries.sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
  return JSON.stringify(entries);
}

export class OwnEchoes {
  private readonly waiting = new Map<string, number>();

  expect(patch: NotePatch): void {
    const key = keyOf(patch);
    this.waiting.set(key, (this.waiting.get(key) ?? 0) + 1);
  }

  /** For a write that failed: no broadcast will come. */
  forget(patch: NotePatch): void {
    this.take(keyOf(patch));
  }

  /** True, once, for a received patch this window sent itself. */
  isOwn(patch: Readonly<Record<string, unknown>>): boolean {
    return this.take(keyOf(patch));
  }

  private take(key: string): boolean {
    const count = this.waiting.get(key) ?? 0;
    if (count === 0) return false;
    if (count === 1) this.waiting.delete(key);
    else this.waiting.set(key, count - 1);
    return true;
  }
}

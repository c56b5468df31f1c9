// Host subscriptions a window takes out while it is mounted.
import type { UnlistenFn } from '../shared/host';
import { detached } from './noteActions';

/**
 * Holds the releases of subscriptions that are still being set up; one that
 * arrives after `release()` is let go at once.
 */
export class Subscriptions {
  private readonly releases: UnlistenFn[] = [];
  private ended = false;

  get alive(): boolean {
    return !this.ended;
  }

  keep(pending: Promise<UnlistenFn>): void {
    detached(pending.then((release) => (this.ended ? release() : this.releases.push(release))));
  }

  release(): void {
    this.ended = true;
    for (const release of this.releases) release();
  }
}

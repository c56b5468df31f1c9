// Host subscriptions a window takes out while it is mounted.
import type { UnlistenFn } from '../shared/host';
import { detached } from './detached';

/**
 * Holds the releases of subscriptions that are still being set up; one that
 * arrives after `release()` is let go at once.
 */
export function subscriptionSet() {
  const releases: UnlistenFn[] = [];
  let ended = false;
  return {
    alive: () => !ended,
    keep: (pending: Promise<UnlistenFn>) =>
      detached(pending.then((release) => (ended ? release() : releases.push(release)))),
    release: () => {
      ended = true;
      for (const release of releases) release();
    },
  };
}

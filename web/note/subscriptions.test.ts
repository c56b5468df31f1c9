import { describe, expect, it, vi } from 'vitest';
import { subscriptionSet } from './subscriptions';

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('subscriptionSet', () => {
  it('releases what it holds, and lets go at once of what arrives after', async () => {
    const held = subscriptionSet();
    const early = vi.fn();
    const late = vi.fn();
    let arrive: (release: () => void) => void = () => undefined;
    held.keep(Promise.resolve(early));
    held.keep(new Promise((resolve) => (arrive = resolve)));
    await settle();
    expect(held.alive()).toBe(true);

    held.release();
    expect(held.alive()).toBe(false);
    expect(early).toHaveBeenCalledTimes(1);

    arrive(late);
    await settle();
    expect(late).toHaveBeenCalledTimes(1);
    expect(early).toHaveBeenCalledTimes(1);
  });

  it('drops a subscription that could not be set up', async () => {
    const held = subscriptionSet();
    held.keep(Promise.reject(new Error('no host')));
    await settle();
    held.release();
    expect(held.alive()).toBe(false);
  });
});

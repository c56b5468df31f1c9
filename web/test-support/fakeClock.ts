// Runs an operation on a fake clock, moving it on until the operation ends,
// so waits such as loadNotes' 500 ms retries pass at once.
import { vi } from 'vitest';

export async function runOnFakeClock<T>(operation: () => Promise<T>, startAt = 1_700_000_000_000): Promise<T> {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  vi.setSystemTime(startAt);
  let done = false;
  const run = operation().finally(() => {
    done = true;
  });
  while (!done) await vi.advanceTimersByTimeAsync(100);
  return run;
}

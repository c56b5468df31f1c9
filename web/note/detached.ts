// Work a note window starts from an event and does not wait for.

/**
 * Starts work that nobody waits for and drops its failure. There is no one
 * left to tell: a failed write already shows as the note's save status, and a
 * host request or broadcast that fails leaves the window as it was.
 */
export function detached(work: Promise<unknown>): void {
  work.catch(() => undefined);
}

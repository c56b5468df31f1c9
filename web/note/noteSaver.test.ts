import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { NotePatch, NoteRecord } from '../shared/types';
import { NoteSaver, RETRY_DELAY_MS, SAVED_SHOWN_MS, type SaveStatus } from './noteSaver';

/** A write target whose writes finish when the test says so, or fail while it is broken. */
function harness() {
  const written: NotePatch[] = [];
  const attempts: NotePatch[] = [];
  const statuses: SaveStatus[] = [];
  const failures: { error: unknown; first: boolean }[] = [];
  const inFlight: { patch: NotePatch; finish: () => void; fail: (e: unknown) => void }[] = [];
  let manual = false;
  let broken: Error | null = null;
  const saver = new NoteSaver({
    write(patch) {
      attempts.push(patch);
      if (broken) return Promise.reject(broken);
      if (!manual) {
        written.push(patch);
        return Promise.resolve();
      }
      return new Promise<void>((resolve, reject) => {
        inFlight.push({
          patch,
          finish: () => {
            written.push(patch);
            resolve();
          },
          fail: reject,
        });
      });
    },
    onStatus: (s) => statuses.push(s),
    onFailure: (error, first) => failures.push({ error, first }),
  });
  return {
    saver,
    written,
    attempts,
    statuses,
    failures,
    inFlight,
    holdWrites() {
      manual = true;
    },
    breakWrites(error = new Error('attempt to write a readonly database')) {
      broken = error;
    },
    mendWrites() {
      broken = null;
    },
  };
}

const record = (content: string, mode: 'normal' | 'todo' = 'normal') => ({ id: 1, content, mode }) as NoteRecord;

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('content saves', () => {
  it('typing "abc" writes once 300 ms after the last key; the indicator goes saving, saved, idle', async () => {
    const h = harness();
    for (const value of ['a', 'ab', 'abc']) {
      h.saver.edit(value);
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(h.written).toEqual([]);
    await vi.advanceTimersByTimeAsync(199);
    expect(h.written).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.written).toEqual([{ content: 'abc' }]);
    expect(h.statuses.at(-1)).toBe('saved');
    await vi.advanceTimersByTimeAsync(1999);
    expect(h.statuses.at(-1)).toBe('saved');
    await vi.advanceTimersByTimeAsync(1);
    expect(h.statuses).toEqual(['saving', 'saving', 'saving', 'saved', 'idle']);
  });

  it('overlapping saves land in order, so the newer content is written last', async () => {
    const h = harness();
    h.holdWrites();
    h.saver.edit('old');
    await vi.advanceTimersByTimeAsync(300);
    expect(h.inFlight).toHaveLength(1);
    h.saver.edit('newer');
    await vi.advanceTimersByTimeAsync(300);
    // the newer save waits for the older one instead of racing it
    expect(h.inFlight).toHaveLength(1);
    expect(h.saver.unsavedContent).toBe('newer');
    h.inFlight[0].finish();
    await vi.advanceTimersByTimeAsync(0);
    // a save that completes while a newer one waits shows "saved" at once
    expect(h.statuses.at(-1)).toBe('saved');
    expect(h.saver.unsavedContent).toBe('newer');
    expect(h.inFlight).toHaveLength(2);
    h.inFlight[1].finish();
    await vi.advanceTimersByTimeAsync(0);
    expect(h.written).toEqual([{ content: 'old' }, { content: 'newer' }]);
    expect(h.saver.unsavedContent).toBeNull();
  });

  it('a stored record never replaces typed text that no completed save holds', async () => {
    const h = harness();
    h.holdWrites();
    h.saver.edit('typed');
    expect(h.saver.view(record('stored'))).toMatchObject({ content: 'typed' });
    await vi.advanceTimersByTimeAsync(300);
    h.inFlight[0].fail(new Error('disk full'));
    await vi.advanceTimersByTimeAsync(0);
    expect(h.saver.view(record('stored'))).toMatchObject({ content: 'typed' });
    expect(h.statuses.at(-1)).toBe('failed');
  });

  it('steady typing is written at least once a second, and the pause save still follows the last key', async () => {
    const h = harness();
    let text = '';
    for (let key = 1; key <= 25; key++) {
      text += 'x';
      h.saver.edit(text);
      await vi.advanceTimersByTimeAsync(100);
      // keys come every 100 ms, so only the longest wait ends a save
      expect(h.written).toHaveLength(Math.floor(key / 10));
    }
    expect(h.written.map((p) => p.content?.length)).toEqual([10, 20]);
    await vi.advanceTimersByTimeAsync(200);
    expect(h.written.map((p) => p.content?.length)).toEqual([10, 20, 25]);
    await vi.advanceTimersByTimeAsync(5000);
    expect(h.written).toHaveLength(3);
  });
});

describe('failed saves', () => {
  it('show the failed state once per episode, keep the text and retry until a write succeeds', async () => {
    const h = harness();
    h.breakWrites();
    h.saver.edit('a');
    await vi.advanceTimersByTimeAsync(300);
    expect(h.statuses).toEqual(['saving', 'failed']);
    expect(h.failures).toEqual([{ error: new Error('attempt to write a readonly database'), first: true }]);
    // typing on while it fails: the state stays, the text is kept
    h.saver.edit('ab');
    h.saver.edit('abc');
    await vi.advanceTimersByTimeAsync(300);
    expect(h.statuses.filter((s) => s !== 'failed')).toEqual(['saving']);
    expect(h.saver.failing).toBe(true);
    expect(h.saver.view(record('')).content).toBe('abc');
    const tries = h.attempts.length;
    await vi.advanceTimersByTimeAsync(RETRY_DELAY_MS);
    expect(h.attempts.length).toBe(tries + 1);
    await vi.advanceTimersByTimeAsync(RETRY_DELAY_MS);
    expect(h.attempts.length).toBe(tries + 2);
    expect(h.failures.map((f) => f.first)).toEqual([true, false, false, false]);

    h.mendWrites();
    await vi.advanceTimersByTimeAsync(RETRY_DELAY_MS);
    expect(h.written).toEqual([{ content: 'abc' }]);
    expect(h.saver.failing).toBe(false);
    expect(h.saver.unsavedContent).toBeNull();
    expect(h.statuses.slice(-1)).toEqual(['saved']);
    await vi.advanceTimersByTimeAsync(SAVED_SHOWN_MS);
    expect(h.statuses.at(-1)).toBe('idle');
    await vi.advanceTimersByTimeAsync(RETRY_DELAY_MS * 3);
    expect(h.written).toHaveLength(1);

    // the next failure is a new episode
    h.breakWrites();
    h.saver.edit('abcd');
    await vi.advanceTimersByTimeAsync(300);
    expect(h.failures.at(-1)!.first).toBe(true);
  });

  it('send one write at a time to a database that hangs before it fails', async () => {
    const h = harness();
    h.holdWrites();
    let text = '';
    for (let key = 0; key < 50; key++) {
      text += 'y';
      h.saver.edit(text);
      await vi.advanceTimersByTimeAsync(100);
    }
    // one write in flight, one queued behind it for the latest text: not one per second of typing
    expect(h.inFlight).toHaveLength(1);
    h.inFlight[0].fail(new Error('database is locked'));
    await vi.advanceTimersByTimeAsync(0);
    expect(h.inFlight).toHaveLength(2);
    expect(h.inFlight[1].patch).toEqual({ content: text });
    h.inFlight[1].finish();
    await vi.advanceTimersByTimeAsync(0);
    expect(h.saver.failing).toBe(false);
    expect(h.written).toEqual([{ content: text }]);
  });

  it('retry a position with its value unless a newer one waits', async () => {
    const h = harness();
    h.breakWrites();
    h.saver.move(10, 20);
    await vi.advanceTimersByTimeAsync(500);
    expect(h.statuses).toEqual(['failed']);
    h.mendWrites();
    await vi.advanceTimersByTimeAsync(RETRY_DELAY_MS);
    expect(h.written).toEqual([{ pos_x: 10, pos_y: 20 }]);
    expect(h.statuses).toEqual(['failed', 'saved']);

    h.breakWrites();
    h.saver.move(30, 40);
    await vi.advanceTimersByTimeAsync(500);
    h.saver.move(50, 60);
    h.mendWrites();
    await vi.advanceTimersByTimeAsync(RETRY_DELAY_MS);
    expect(h.written).toEqual([{ pos_x: 10, pos_y: 20 }, { pos_x: 50, pos_y: 60 }]);
  });

  it('flush answers whether everything is written', async () => {
    const h = harness();
    h.breakWrites();
    h.saver.edit('kept');
    expect(await h.saver.flush()).toBe(false);
    expect(h.saver.unsavedContent).toBe('kept');
    h.mendWrites();
    expect(await h.saver.flush()).toBe(true);
    expect(h.written).toEqual([{ content: 'kept' }]);
  });
});

describe('geometry saves', () => {
  it('a move and a resize within 500 ms are both written, each with its last value', async () => {
    const h = harness();
    h.saver.move(10, 20);
    await vi.advanceTimersByTimeAsync(200);
    h.saver.move(30, 40);
    h.saver.resize(300, 250);
    await vi.advanceTimersByTimeAsync(200);
    h.saver.resize(320, 260);
    await vi.advanceTimersByTimeAsync(499);
    expect(h.written).toEqual([{ pos_x: 30, pos_y: 40 }]);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.written).toEqual([{ pos_x: 30, pos_y: 40 }, { width: 320, height: 260 }]);
    expect(h.statuses).toEqual([]);
  });
});

describe('flush', () => {
  it('writes every waiting save at once and resolves after the writes', async () => {
    const h = harness();
    h.saver.edit('last words');
    h.saver.move(1, 2);
    h.saver.resize(3, 4);
    await h.saver.flush();
    expect(h.written).toEqual([{ content: 'last words' }, { pos_x: 1, pos_y: 2 }, { width: 3, height: 4 }]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(h.written).toHaveLength(3);
  });

  it('waits for a write in flight and tries a failed content write once more', async () => {
    const h = harness();
    h.holdWrites();
    h.saver.edit('x');
    await vi.advanceTimersByTimeAsync(300);
    h.inFlight[0].fail(new Error('locked'));
    await vi.advanceTimersByTimeAsync(0);
    let flushed = false;
    void h.saver.flush().then(() => (flushed = true));
    await vi.advanceTimersByTimeAsync(0);
    expect(h.inFlight).toHaveLength(2);
    expect(flushed).toBe(false);
    h.inFlight[1].finish();
    await vi.advanceTimersByTimeAsync(0);
    expect(flushed).toBe(true);
    expect(h.written).toEqual([{ content: 'x' }]);
  });
});

describe('finish (the program or the window ends)', () => {
  it('sends the latest text at once beside a write still on its way, and writes it again if that one lands later', async () => {
    const h = harness();
    h.holdWrites();
    h.saver.edit('before');
    await vi.advanceTimersByTimeAsync(300);
    expect(h.inFlight.map((w) => w.patch)).toEqual([{ content: 'before' }]);
    h.saver.edit('before typed while locked');
    h.saver.move(5, 6);
    let finished: boolean | null = null;
    void h.saver.finish().then((done) => (finished = done));
    await vi.advanceTimersByTimeAsync(0);
    // One write of everything, not queued behind the one in flight.
    expect(h.inFlight.map((w) => w.patch)).toEqual([
      { content: 'before' },
      { content: 'before typed while locked', pos_x: 5, pos_y: 6 },
    ]);
    h.inFlight[1].finish();
    h.inFlight[0].finish();  // the older write reaches the database last
    await vi.advanceTimersByTimeAsync(0);
    expect(h.inFlight).toHaveLength(3);
    h.inFlight[2].finish();
    await vi.advanceTimersByTimeAsync(0);
    expect(finished).toBe(true);
    expect(h.written.at(-1)).toEqual({ content: 'before typed while locked', pos_x: 5, pos_y: 6 });
    expect(h.saver.unsavedPatch()).toBeNull();
    await vi.advanceTimersByTimeAsync(5000);
    expect(h.attempts).toHaveLength(3);
  });

  it('holds the whole patch as unsaved while the last write waits and after it fails', async () => {
    const h = harness();
    h.holdWrites();
    h.saver.edit('typed');
    h.saver.resize(300, 200);
    let finished: boolean | null = null;
    void h.saver.finish().then((done) => (finished = done));
    await vi.advanceTimersByTimeAsync(0);
    const whole = { content: 'typed', width: 300, height: 200 };
    expect(h.saver.unsavedPatch()).toEqual(whole);
    h.inFlight[0].fail(new Error('database is locked'));
    await vi.advanceTimersByTimeAsync(0);
    expect(finished).toBe(false);
    expect(h.saver.unsavedPatch()).toEqual(whole);
    expect(h.statuses.at(-1)).toBe('failed');
  });

  it('with nothing waiting writes nothing', async () => {
    const h = harness();
    expect(h.saver.unsavedPatch()).toBeNull();
    expect(await h.saver.finish()).toBe(true);
    expect(h.attempts).toEqual([]);
  });
});

describe('input method composition', () => {
  it('shows the composed text but writes only what is committed', async () => {
    const h = harness();
    h.saver.edit('hello ');
    await vi.advanceTimersByTimeAsync(300);
    h.saver.compose('hello shi');
    h.saver.compose('hello 世界');
    expect(h.saver.view(record('hello ')).content).toBe('hello 世界');
    await vi.advanceTimersByTimeAsync(2000);
    expect(h.written).toEqual([{ content: 'hello ' }]);
    // The session ends mid-composition: the committed text only.
    expect(h.saver.unsavedPatch()).toBeNull();
    h.saver.edit('hello 世界');
    await vi.advanceTimersByTimeAsync(300);
    expect(h.written.at(-1)).toEqual({ content: 'hello 世界' });
  });

  it('an end mid-composition writes the committed text typed before it', async () => {
    const h = harness();
    h.saver.edit('abc');
    h.saver.compose('abcni');
    expect(h.saver.unsavedPatch()).toEqual({ content: 'abc' });
    await h.saver.finish();
    expect(h.written).toEqual([{ content: 'abc' }]);
  });
});

describe('mode switch', () => {
  it('acts on the typed text and the waiting save does not write it back afterwards', async () => {
    const h = harness();
    h.saver.edit('a\nb');
    await vi.advanceTimersByTimeAsync(100);
    const patch = { mode: 'todo' as const, content: '[{"text":"a","done":false},{"text":"b","done":false}]' };
    await h.saver.switchContent(patch, 'a\nb');
    await vi.advanceTimersByTimeAsync(1000);
    expect(h.written).toEqual([patch]);
    expect(h.saver.unsavedContent).toBeNull();
    expect(h.saver.view(record(patch.content, 'todo')).content).toBe(patch.content);
  });

  it('keeps showing the text it switches from until the switch has landed', async () => {
    const h = harness();
    h.holdWrites();
    h.saver.edit('a');
    const done = h.saver.switchContent({ mode: 'todo', content: '[{"text":"a","done":false}]' }, 'a');
    // a sync from an earlier write shows the old mode with the typed text
    expect(h.saver.view(record('', 'normal'))).toMatchObject({ mode: 'normal', content: 'a' });
    await vi.advanceTimersByTimeAsync(0);
    h.inFlight[0].finish();
    await done;
    expect(h.saver.view(record('[{"text":"a","done":false}]', 'todo')).content).toBe('[{"text":"a","done":false}]');
  });

  it('saves the typed text again when the switch fails', async () => {
    const h = harness();
    h.holdWrites();
    h.saver.edit('typed');
    const done = h.saver.switchContent({ mode: 'todo', content: '[{"text":"typed","done":false}]' }, 'typed');
    await vi.advanceTimersByTimeAsync(0);
    h.inFlight[0].fail(new Error('busy'));
    await expect(done).rejects.toThrow('busy');
    expect(h.saver.view(record('', 'normal')).content).toBe('typed');
    await vi.advanceTimersByTimeAsync(300);
    h.inFlight[1].finish();
    await vi.advanceTimersByTimeAsync(0);
    expect(h.written).toEqual([{ content: 'typed' }]);
  });
});

describe('reset (the row was replaced from elsewhere)', () => {
  it('forgets waiting content and geometry saves: nothing is written and the stored record shows', async () => {
    const h = harness();
    h.saver.edit('stale text');
    h.saver.move(10, 20);
    h.saver.resize(300, 200);
    h.saver.reset();
    await vi.advanceTimersByTimeAsync(5000);
    expect(h.attempts).toEqual([]);
    expect(h.saver.view(record('restored')).content).toBe('restored');
    expect(h.statuses.at(-1)).toBe('idle');
    expect(await h.saver.flush()).toBe(true);
    expect(h.attempts).toEqual([]);
  });

  it('ends a failure episode without retrying what failed', async () => {
    const h = harness();
    h.breakWrites();
    h.saver.edit('stale');
    h.saver.move(1, 2);
    await vi.advanceTimersByTimeAsync(500);
    expect(h.saver.failing).toBe(true);
    const tried = h.attempts.length;
    h.saver.reset();
    h.mendWrites();
    await vi.advanceTimersByTimeAsync(RETRY_DELAY_MS * 3);
    expect(h.attempts).toHaveLength(tried);
    expect(h.saver.failing).toBe(false);
  });

  it('a write in flight at the reset has no say afterwards, whether it lands or fails', async () => {
    for (const outcome of ['finish', 'fail'] as const) {
      const h = harness();
      h.holdWrites();
      h.saver.edit('stale');
      h.saver.move(1, 2);
      await vi.advanceTimersByTimeAsync(500);
      expect(h.inFlight).toHaveLength(1);
      h.saver.reset();
      h.saver.edit('typed after');
      if (outcome === 'finish') h.inFlight[0].finish();
      else h.inFlight[0].fail(new Error('database is locked'));
      await vi.advanceTimersByTimeAsync(0);
      expect(h.saver.failing).toBe(false);
      expect(h.saver.view(record('restored')).content).toBe('typed after');
      await vi.advanceTimersByTimeAsync(300);
      h.inFlight[1]?.finish();
      await vi.advanceTimersByTimeAsync(RETRY_DELAY_MS * 2);
      // only the text typed after the reset follows; the old position is never tried again
      expect(h.attempts.slice(1)).toEqual([{ content: 'typed after' }]);
    }
  });
});

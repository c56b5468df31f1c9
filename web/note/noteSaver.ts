// The order in which one note window writes its note. Content waits 300 ms
// after the last edit, but never more than a second while typing goes on;
// position and size wait 500 ms after the last move or resize. Every write of
// the window goes through one queue, so a later write always lands after an
// earlier one and two content saves can never swap. A delayed save that fails
// puts the saver in its failed state and is tried again every few seconds
// until a write succeeds. `flush` writes whatever is still waiting and
// resolves when the queue is empty: the close paths call it before the window
// goes away. `finish` is the page's last write as the program or the window
// ends: everything not yet written in one write, sent at once, beside any
// write still on its way rather than behind it. Text an input method is
// still composing is shown but never written until it is committed.
import type { NoteMode, NotePatch, NoteRecord } from '../shared/types';

export type SaveStatus = 'idle' | 'saving' | 'saved' | 'failed';

export const CONTENT_DELAY_MS = 300;
export const CONTENT_LONGEST_WAIT_MS = 1000;
export const GEOMETRY_DELAY_MS = 500;
export const SAVED_SHOWN_MS = 2000;
export const RETRY_DELAY_MS = 3000;

export interface SaverHooks {
  /** Writes a patch of the note (updateNote); rejects when the write fails. */
  write(patch: NotePatch): Promise<void>;
  /** The save indicator's state; content saves and failures move it. */
  onStatus(status: SaveStatus): void;
  /**
   * A delayed save failed; `first` marks the first failure since a write last
   * succeeded, so a failure episode is told once however often it is retried.
   */
  onFailure?(error: unknown, first: boolean): void;
}

type Timer = ReturnType<typeof setTimeout>;

interface Delayed<T> {
  timer: Timer | null;
  value: T | null;
  /** A write of this slot waiting in the queue; it takes the slot's value when it starts. */
  queued: Promise<void> | null;
  /** The value a write of this slot has on its way. */
  sending: T | null;
}

function idle<T>(): Delayed<T> {
  return { timer: null, value: null, queued: null, sending: null };
}

type Geometry = { pos_x: number; pos_y: number } | { width: number; height: number };

export class NoteSaver {
  private queue: Promise<void> = Promise.resolve();
  private readonly content = idle<string>();
  private contentLongest: Timer | null = null;
  private readonly position = idle<{ pos_x: number; pos_y: number }>();
  private readonly size = idle<{ width: number; height: number }>();
  private statusTimer: Timer | null = null;
  private retryTimer: Timer | null = null;
  // Every content change counts one up; a write confirms the count it carried.
  private edits = 0;
  private confirmed = 0;
  // Counts resets: a write that started before the last one has no say in the state.
  private generation = 0;
  private unsaved: string | null = null;
  // The text on screen while an input method composes, its uncommitted part included.
  private composing: string | null = null;
  // Writes of the queue that have started and not ended.
  private running = 0;
  // The patch of finish's write while it is on its way.
  private finishing: NotePatch | null = null;
  private switching: { mode: NoteMode; from: string } | null = null;
  // The slots whose last write failed; the failed state lasts while any is left.
  private readonly failedSlots = new Set<Delayed<unknown>>();

  constructor(private readonly hooks: SaverHooks) {}

  /**
   * Typed content that no completed write holds yet, or null. Values read
   * back from the store must not replace it.
   */
  get unsavedContent(): string | null {
    return this.unsaved;
  }

  /** Whether a write of this window has failed and none has succeeded since. */
  get failing(): boolean {
    return this.failedSlots.size > 0;
  }

  /** A content edit: saved 300 ms after the last one, or a second after the first one not yet on its way. */
  edit(value: string): void {
    this.composing = null;
    this.edits++;
    this.unsaved = value;
    if (!this.failing) this.hooks.onStatus('saving');
    this.content.value = value;
    if (this.content.timer !== null) clearTimeout(this.content.timer);
    this.content.timer = setTimeout(() => this.sendContent(), CONTENT_DELAY_MS);
    this.contentLongest ??= setTimeout(() => this.sendContent(), CONTENT_LONGEST_WAIT_MS);
  }

  /**
   * The text on screen while an input method composes: shown (so that a
   * reload of the store does not wipe the composition) but not written; the
   * committed text comes as an edit.
   */
  compose(value: string): void {
    this.composing = value;
  }

  move(pos_x: number, pos_y: number): void {
    this.arm(this.position, { pos_x, pos_y });
  }

  resize(width: number, height: number): void {
    this.arm(this.size, { width, height });
  }

  /** Writes a patch now, after every write queued before it. */
  write(patch: NotePatch): Promise<void> {
    return this.enqueue(() => this.hooks.write(patch));
  }

  /**
   * Writes a patch that carries a mode and a content made from the text on
   * screen (a mode switch). The content save still waiting is dropped, since
   * the patch holds its text; until the patch lands, `view` keeps showing the
   * text it was made from. When the write fails that text is saved again.
   */
  switchContent(patch: NotePatch & { content: string; mode: NoteMode }, from: string): Promise<void> {
    this.stopContentTimers();
    this.content.value = null;
    const edit = ++this.edits;
    this.unsaved = patch.content;
    const switching = { mode: patch.mode, from };
    this.switching = switching;
    return this.enqueue(async () => {
      try {
        await this.hooks.write(patch);
      } catch (e) {
        if (this.switching === switching) this.switching = null;
        if (this.edits === edit) this.edit(from);
        throw e;
      }
      if (this.switching === switching) this.switching = null;
      this.confirm(edit);
    });
  }

  /**
   * What the window shows for a record read from the store: the record, with
   * the content typed since its last completed write, and while a mode switch
   * is on its way the text the switch was made from.
   */
  view(record: NoteRecord): NoteRecord {
    if (this.switching !== null && record.mode !== this.switching.mode) {
      return { ...record, content: this.switching.from };
    }
    const content = this.composing ?? this.unsaved;
    return content === null ? record : { ...record, content };
  }

  /**
   * Everything of the note that no completed write holds, as one patch, or
   * null: the typed text (and the mode of a switch on its way), and a
   * position or size waiting, failed or on its way. Text still being
   * composed is not in it.
   */
  unsavedPatch(): NotePatch | null {
    const patch: NotePatch = { ...this.finishing };
    if (this.unsaved !== null) {
      patch.content = this.unsaved;
      if (this.switching !== null) patch.mode = this.switching.mode;
    }
    Object.assign(patch, this.position.value ?? this.position.sending, this.size.value ?? this.size.sending);
    return Object.keys(patch).length === 0 ? null : patch;
  }

  /**
   * The last write as the page ends: what unsavedPatch holds, in one write
   * sent now, not behind a write still on its way. That one may reach the
   * database after it (both may wait for the same lock), so the patch is then
   * written once more after it. Resolves true once everything is written.
   */
  async finish(): Promise<boolean> {
    this.stopContentTimers();
    for (const slot of [this.position, this.size]) {
      if (slot.timer !== null) clearTimeout(slot.timer);
      slot.timer = null;
    }
    if (this.retryTimer !== null) clearTimeout(this.retryTimer);
    this.retryTimer = null;
    const patch = this.unsavedPatch();
    if (patch === null) {
      await this.drain();
      return this.unsavedPatch() === null;
    }
    // Taken over by this write: queued writes that start later find nothing to write.
    const taken = { position: this.position.value, size: this.size.value };
    this.content.value = null;
    this.position.value = null;
    this.size.value = null;
    const edit = this.edits;
    const generation = this.generation;
    const overtakes = this.running > 0;
    this.finishing = patch;
    try {
      await this.hooks.write(patch);
      if (overtakes) {
        await this.drain();
        await this.hooks.write(patch);
      }
    } catch (e) {
      this.finishing = null;
      if (generation !== this.generation) return false;
      this.position.value ??= taken.position ?? this.position.sending;
      this.size.value ??= taken.size ?? this.size.sending;
      this.failed(this.content, e);
      return false;
    }
    this.finishing = null;
    if (generation !== this.generation) return false;
    this.position.sending = null;
    this.size.sending = null;
    this.failedSlots.delete(this.position);
    this.failedSlots.delete(this.size);
    this.confirm(edit);
    return this.unsavedPatch() === null;
  }

  /**
   * Writes every save still waiting, and tries once more what failed, then
   * resolves once nothing is in flight: true when everything is written.
   */
  async flush(): Promise<boolean> {
    if (this.content.timer !== null || this.contentLongest !== null) this.sendContent();
    for (const slot of [this.position, this.size]) {
      if (slot.timer !== null) this.fire(slot);
    }
    await this.drain();
    if (this.failing) {
      if (this.retryTimer !== null) clearTimeout(this.retryTimer);
      this.retryTimer = null;
      this.retry();
      await this.drain();
    }
    return !this.failing && this.unsaved === null;
  }

  /**
   * Forgets every save that has not reached the database (the row was
   * replaced from elsewhere, as by a restore): waiting saves, the typed text
   * no write holds, what failed and its retries. A write already in flight
   * still ends, but changes nothing here when it does.
   */
  reset(): void {
    this.stopContentTimers();
    for (const slot of [this.content, this.position, this.size] as Delayed<unknown>[]) {
      if (slot.timer !== null) clearTimeout(slot.timer);
      slot.timer = null;
      slot.value = null;
    }
    if (this.retryTimer !== null) clearTimeout(this.retryTimer);
    this.retryTimer = null;
    if (this.statusTimer !== null) clearTimeout(this.statusTimer);
    this.statusTimer = null;
    this.failedSlots.clear();
    this.switching = null;
    this.unsaved = null;
    this.composing = null;
    this.finishing = null;
    for (const slot of [this.position, this.size]) slot.sending = null;
    this.confirmed = ++this.edits;
    this.generation++;
    this.hooks.onStatus('idle');
  }

  /** Resolves once no write of this window is in flight; saves still waiting stay waiting. */
  settled(): Promise<void> {
    return this.drain();
  }

  /** Waits for the queue, including writes queued while waiting. */
  private async drain(): Promise<void> {
    for (;;) {
      const tail = this.queue;
      await tail;
      if (tail === this.queue) return;
    }
  }

  private arm(slot: Delayed<Geometry>, value: Geometry): void {
    if (slot.timer !== null) clearTimeout(slot.timer);
    slot.value = value;
    slot.timer = setTimeout(() => this.fire(slot), GEOMETRY_DELAY_MS);
  }

  private fire(slot: Delayed<Geometry>): void {
    if (slot.timer !== null) clearTimeout(slot.timer);
    slot.timer = null;
    void this.send(slot, (value) => value, () => undefined);
  }

  private stopContentTimers(): void {
    if (this.content.timer !== null) clearTimeout(this.content.timer);
    if (this.contentLongest !== null) clearTimeout(this.contentLongest);
    this.content.timer = null;
    this.contentLongest = null;
  }

  private sendContent(): void {
    this.stopContentTimers();
    let edit = 0;
    void this.send(
      this.content,
      (content) => {
        edit = this.edits;
        return { content };
      },
      () => {
        this.confirm(edit);
        if (!this.failing) this.showSaved();
      },
    );
  }

  /**
   * Queues a write of the slot unless one is queued already: the write takes
   * the slot's value when its turn comes, so a slow or failing database gets
   * one write of the latest value, not one per timer.
   */
  private send<T>(slot: Delayed<T>, patchOf: (value: T) => NotePatch, written: () => void): Promise<void> {
    if (slot.queued) return slot.queued;
    const job = this.enqueue(async () => {
      slot.queued = null;
      const value = slot.value;
      slot.value = null;
      if (value === null) return;
      const generation = this.generation;
      slot.sending = value;
      try {
        await this.hooks.write(patchOf(value));
      } catch (e) {
        if (slot.sending === value) slot.sending = null;
        if (generation !== this.generation) return;
        // Geometry is tried again with its value unless a newer one waits;
        // content is tried again with whatever is typed by then.
        if (slot !== this.content && slot.value === null) slot.value = value;
        this.failed(slot, e);
        throw e;
      }
      if (slot.sending === value) slot.sending = null;
      if (generation !== this.generation) return;
      const wasFailing = this.failing;
      this.failedSlots.delete(slot);
      const recovered = wasFailing && !this.failing;
      written();
      if (recovered && slot !== this.content) this.showSaved();
    }).catch(() => undefined);
    slot.queued = job;
    return job;
  }

  private failed(slot: Delayed<unknown>, error: unknown): void {
    const first = !this.failing;
    this.failedSlots.add(slot);
    if (this.statusTimer !== null) clearTimeout(this.statusTimer);
    this.statusTimer = null;
    this.hooks.onStatus('failed');
    this.hooks.onFailure?.(error, first);
    this.retryTimer ??= setTimeout(() => {
      this.retryTimer = null;
      this.retry();
    }, RETRY_DELAY_MS);
  }

  /** Writes again what failed, unless a write of it is waiting already. */
  private retry(): void {
    if (this.failedSlots.has(this.content)) {
      if (this.unsaved === null || this.switching !== null) {
        this.failedSlots.delete(this.content);
      } else if (this.content.timer === null && this.content.queued === null) {
        this.content.value ??= this.unsaved;
        this.sendContent();
      }
    }
    for (const slot of [this.position, this.size]) {
      if (!this.failedSlots.has(slot)) continue;
      if (slot.value === null) this.failedSlots.delete(slot);
      else if (slot.timer === null) this.fire(slot);
    }
    if (!this.failing) this.showSaved();
  }

  private showSaved(): void {
    this.hooks.onStatus('saved');
    if (this.statusTimer !== null) clearTimeout(this.statusTimer);
    this.statusTimer = setTimeout(() => {
      this.statusTimer = null;
      if (!this.failing) this.hooks.onStatus('idle');
    }, SAVED_SHOWN_MS);
  }

  private confirm(edit: number): void {
    if (edit > this.confirmed) this.confirmed = edit;
    if (this.confirmed === this.edits) {
      this.unsaved = null;
      if (this.failedSlots.delete(this.content) && !this.failing) this.showSaved();
    }
  }

  private enqueue(work: () => Promise<void>): Promise<void> {
    const run = this.queue.then(async () => {
      this.running++;
      try {
        await work();
      } finally {
        this.running--;
      }
    });
    this.queue = run.catch(() => undefined);
    return run;
  }
}

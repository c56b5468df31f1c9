// The order in which one note window writes its note. Content waits 300 ms
// after the last edit, position and size 500 ms after the last move or resize;
// every write of the window goes through one queue, so a later write always
// lands after an earlier one and two content saves can never swap. `flush`
// writes whatever is still waiting and resolves when the queue is empty: the
// close paths call it before the window goes away.
import type { NoteMode, NotePatch, NoteRecord } from '../shared/types';

export type SaveStatus = 'idle' | 'saving' | 'saved';

export const CONTENT_DELAY_MS = 300;
export const GEOMETRY_DELAY_MS = 500;
export const SAVED_SHOWN_MS = 2000;

export interface SaverHooks {
  /** Writes a patch of the note (updateNote); rejects when the write fails. */
  write(patch: NotePatch): Promise<void>;
  /** The save indicator's state; only content saves move it. */
  onStatus(status: SaveStatus): void;
}

type Timer = ReturnType<typeof setTimeout>;

interface Delayed<T> {
  timer: Timer | null;
  value: T | null;
}

function idle<T>(): Delayed<T> {
  return { timer: null, value: null };
}

export class NoteSaver {
  private queue: Promise<void> = Promise.resolve();
  private readonly content = idle<string>();
  private readonly position = idle<{ pos_x: number; pos_y: number }>();
  private readonly size = idle<{ width: number; height: number }>();
  private statusTimer: Timer | null = null;
  // Every content change counts one up; a write confirms the count it carried.
  private edits = 0;
  private confirmed = 0;
  private unsaved: string | null = null;
  private switching: { mode: NoteMode; from: string } | null = null;

  constructor(private readonly hooks: SaverHooks) {}

  /**
   * Typed content that no completed write holds yet, or null. Values read
   * back from the store must not replace it.
   */
  get unsavedContent(): string | null {
    return this.unsaved;
  }

  /** A content edit: saved 300 ms after the last one. */
  edit(value: string): void {
    this.edits++;
    this.unsaved = value;
    this.hooks.onStatus('saving');
    this.arm(this.content, value, CONTENT_DELAY_MS, () => this.writeContent());
  }

  move(pos_x: number, pos_y: number): void {
    this.arm(this.position, { pos_x, pos_y }, GEOMETRY_DELAY_MS, () => this.writeDelayed(this.position));
  }

  resize(width: number, height: number): void {
    this.arm(this.size, { width, height }, GEOMETRY_DELAY_MS, () => this.writeDelayed(this.size));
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
    this.cancel(this.content);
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
    return this.unsaved === null ? record : { ...record, content: this.unsaved };
  }

  /** Writes every save still waiting and resolves once nothing is in flight. */
  async flush(): Promise<void> {
    if (this.content.timer !== null) this.fire(this.content, () => this.writeContent());
    if (this.position.timer !== null) this.fire(this.position, () => this.writeDelayed(this.position));
    if (this.size.timer !== null) this.fire(this.size, () => this.writeDelayed(this.size));
    await this.drain();
    // A failed content write is not retried on its own; before the window
    // goes away it gets one more try.
    if (this.failedContent && this.unsaved !== null && this.switching === null) {
      this.failedContent = false;
      this.content.value = this.unsaved;
      void this.writeContent();
      await this.drain();
    }
  }

  /** Waits for the queue, including writes queued while waiting. */
  private async drain(): Promise<void> {
    for (;;) {
      const tail = this.queue;
      await tail;
      if (tail === this.queue) return;
    }
  }

  private failedContent = false;

  private arm<T>(slot: Delayed<T>, value: T, ms: number, fire: () => void): void {
    if (slot.timer !== null) clearTimeout(slot.timer);
    slot.value = value;
    slot.timer = setTimeout(() => {
      slot.timer = null;
      fire();
    }, ms);
  }

  private fire<T>(slot: Delayed<T>, run: () => void): void {
    if (slot.timer !== null) clearTimeout(slot.timer);
    slot.timer = null;
    run();
  }

  private cancel<T>(slot: Delayed<T>): void {
    if (slot.timer !== null) clearTimeout(slot.timer);
    slot.timer = null;
    slot.value = null;
  }

  private writeContent(): Promise<void> {
    const value = this.content.value;
    this.content.value = null;
    if (value === null) return Promise.resolve();
    const edit = this.edits;
    return this.enqueue(async () => {
      try {
        await this.hooks.write({ content: value });
      } catch (e) {
        if (this.edits === edit) this.failedContent = true;
        throw e;
      }
      this.confirm(edit);
      this.hooks.onStatus('saved');
      if (this.statusTimer !== null) clearTimeout(this.statusTimer);
      this.statusTimer = setTimeout(() => {
        this.statusTimer = null;
        this.hooks.onStatus('idle');
      }, SAVED_SHOWN_MS);
    }).catch(() => undefined);
  }

  private writeDelayed<T extends NotePatch>(slot: Delayed<T>): Promise<void> {
    const value = slot.value;
    slot.value = null;
    if (value === null) return Promise.resolve();
    return this.enqueue(() => this.hooks.write(value)).catch(() => undefined);
  }

  private confirm(edit: number): void {
    if (edit > this.confirmed) this.confirmed = edit;
    if (this.confirmed === this.edits) {
      this.unsaved = null;
      this.failedContent = false;
    }
  }

  private enqueue(work: () => Promise<void>): Promise<void> {
    const run = this.queue.then(work);
    this.queue = run.catch(() => undefined);
    return run;
  }
}

// The panel's messages, kept from taking the keyboard from the window the
// user types in. A message is shown at once only while the panel has the
// user's attention (it is shown and is the active window); otherwise it waits
// until the panel has it again. A message that waited and no longer holds
// (the failure it tells of has ended) is dropped unseen. One box is up at a
// time: the next waits until the last is closed and the panel is attended.

export interface MessageOptions {
  /** Messages of one kind replace each other while they wait; by default the text is the kind. */
  kind?: string;
  /** Whether the message is still true; asked again before a message that waited is shown. */
  holds?: () => boolean;
}

interface Waiting {
  kind: string;
  text: string;
  holds: () => boolean;
}

const always = () => true;

export class HeldMessages {
  private waiting: Waiting[] = [];
  private boxUp = false;
  // An answer of `attended` is awaited; `askAgain` notes an attention that came meanwhile.
  private asking = false;
  private askAgain = false;

  /**
   * `show` puts up a box and resolves once it is closed; `attended` answers
   * (at once or later) whether the panel has the user's attention now.
   */
  constructor(
    private readonly show: (text: string) => Promise<void>,
    private readonly attended: () => boolean | Promise<boolean>,
  ) {}

  say(text: string, options: MessageOptions = {}): void {
    const kind = options.kind ?? text;
    this.waiting = this.waiting.filter((message) => message.kind !== kind);
    this.waiting.push({ kind, text, holds: options.holds ?? always });
    this.next();
  }

  /** The panel may have the user's attention again: what waits, and still holds, is shown. */
  attention(): void {
    this.next();
  }

  /** The texts waiting, oldest first (those that no longer hold are dropped first). */
  pending(): string[] {
    this.dropStale();
    return this.waiting.map((message) => message.text);
  }

  private dropStale(): void {
    this.waiting = this.waiting.filter((message) => message.holds());
  }

  private next(): void {
    this.dropStale();
    if (this.asking) {
      this.askAgain = true;
      return;
    }
    if (this.boxUp || this.waiting.length === 0) return;
    let answer: boolean | Promise<boolean>;
    try {
      answer = this.attended();
    } catch {
      answer = false;
    }
    if (typeof answer === 'boolean') {
      this.decide(answer);
      return;
    }
    this.asking = true;
    void answer
      .catch(() => false)
      .then((attended) => {
        this.asking = false;
        const again = this.askAgain;
        this.askAgain = false;
        if (!this.decide(attended) && again) this.next();
      });
  }

  /** Shows the oldest message that still holds when the panel is attended; true when one is shown. */
  private decide(attended: boolean): boolean {
    this.dropStale();
    if (!attended || this.boxUp || this.waiting.length === 0) return false;
    const message = this.waiting.shift()!;
    this.boxUp = true;
    let shown: Promise<void>;
    try {
      shown = this.show(message.text);
    } catch {
      shown = Promise.resolve();
    }
    void shown
      .catch(() => undefined)
      .then(() => {
        this.boxUp = false;
        this.next();
      });
    return true;
  }
}

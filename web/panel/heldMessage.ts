// A message that must not take the keyboard from the window the user types
// in: it is shown at once only while the panel has the user's attention (it
// is shown and has the focus), otherwise the latest one waits until the
// panel has it again.
export class HeldMessage {
  private held: string | null = null;

  constructor(private readonly show: (text: string) => void) {}

  say(text: string, attended: boolean): void {
    if (attended) {
      this.held = null;
      this.show(text);
    } else {
      this.held = text;
    }
  }

  /** The panel has the user's attention again: the message that waited, if any, is shown. */
  attended(): void {
    const text = this.held;
    this.held = null;
    if (text !== null) this.show(text);
  }
}

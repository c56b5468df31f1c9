// The host's message box; the page does not wait for it to be closed.
import { message } from '../shared/host';

export function showMessage(text: string): void {
  void message(text).catch(() => undefined);
}

// Every message the panel shows goes through here: the host's message box on
// the panel window, its button in the chosen language. A box appears at once
// only while the panel is the active window, so an answer that comes after a
// wait (a restore, a failed save, a new note refused) never takes the keyboard
// from a note being typed in; otherwise it waits until the panel is next shown
// and focused.
import { message } from '../shared/host';
import { translate } from '../shared/i18n';
import { HeldMessages, type MessageOptions } from './heldMessage';

export type { MessageOptions };

const panelAttended = () => document.visibilityState !== 'hidden' && document.hasFocus();

let messages: HeldMessages | null = null;

function panelMessages(): HeldMessages {
  if (messages) return messages;
  const held = new HeldMessages((text) => message(text, translate('dialog.ok')), panelAttended);
  const onAttention = () => held.attention();
  window.addEventListener('focus', onAttention);
  document.addEventListener('visibilitychange', onAttention);
  messages = held;
  return held;
}

export function showMessage(text: string, options?: MessageOptions): void {
  panelMessages().say(text, options);
}

// Every message the panel shows goes through here: the host's message box on
// the panel window, its button in the chosen language. An answer that comes
// after a wait (a restore, a failed save, a new note refused) must not take
// the keyboard from another window of the program, such as a note being typed
// in: a box appears at once only while the panel is shown and is the active
// window (or no window of the program has the focus, as when a window manager
// focuses nothing after a dialog closes); otherwise it waits until the panel
// is next shown and focused.
import { currentLabel, getAllWindows, invoke, message } from '../shared/host';
import { translate } from '../shared/i18n';
import { HeldMessages, type MessageOptions } from './heldMessage';

export type { MessageOptions };

async function noOtherWindowFocused(): Promise<boolean> {
  const own = currentLabel();
  if (!(await invoke<boolean>('plugin:window|is_visible', { label: own }))) return false;
  const others = (await getAllWindows()).filter((window) => window.label !== own);
  const focused = await Promise.all(others.map((window) => invoke<boolean>('plugin:window|is_focused', { label: window.label })));
  return !focused.includes(true);
}

function panelAttended(): boolean | Promise<boolean> {
  if (document.visibilityState === 'hidden') return false;
  if (document.hasFocus()) return true;
  return noOtherWindowFocused();
}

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

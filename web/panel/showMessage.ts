// The host's message box on the panel window, its button in the chosen
// language; the page does not wait for it to be closed.
import { message } from '../shared/host';
import { translate } from '../shared/i18n';

export function showMessage(text: string): void {
  void message(text, translate('dialog.ok')).catch(() => undefined);
}

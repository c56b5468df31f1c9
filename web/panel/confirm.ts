// The panel's questions: the host's modal OK/Cancel box on the panel window,
// its buttons in the chosen language. A question that cannot be asked counts
// as Cancel, so nothing is changed without an answer.
import { confirm } from '../shared/host';
import { translate } from '../shared/i18n';

export async function askConfirm(text: string): Promise<boolean> {
  try {
    return await confirm(text, { ok: translate('dialog.ok'), cancel: translate('dialog.cancel') });
  } catch (e) {
    console.error('[askConfirm]', e);
    return false;
  }
}

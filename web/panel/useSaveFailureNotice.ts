// A note window whose writes fail says so once per failure episode, and the
// panel puts it in a message box, so a user who does not look at that note
// learns that typing is not being written. The box would take the keyboard
// from the note being typed in (its title bar already shows the failure), so
// it waits until the panel is shown and focused.
import { useEffect, useMemo } from 'preact/hooks';
import { describeCause } from '../shared/dbFailure';
import type { IpcEvent } from '../shared/host';
import { translate } from '../shared/i18n';
import { NOTE_SAVE_FAILED, type NoteSaveFailedPayload } from '../shared/types';
import { HeldMessage } from './heldMessage';
import { listenAll } from './listenAll';
import { showMessage } from './showMessage';

const panelAttended = () => document.visibilityState !== 'hidden' && document.hasFocus();

export function useSaveFailureNotice(): void {
  const notice = useMemo(() => new HeldMessage(showMessage), []);

  useEffect(() => {
    const stop = listenAll([
      [
        NOTE_SAVE_FAILED,
        (event: IpcEvent<unknown>) => {
          const { error } = (event.payload ?? {}) as Partial<NoteSaveFailedPayload>;
          notice.say(translate('alert.saveFailed', { cause: describeCause(error ?? '', translate) }), panelAttended());
        },
      ],
    ]);
    const onAttention = () => {
      if (panelAttended()) notice.attended();
    };
    window.addEventListener('focus', onAttention);
    document.addEventListener('visibilitychange', onAttention);
    return () => {
      stop();
      window.removeEventListener('focus', onAttention);
      document.removeEventListener('visibilitychange', onAttention);
    };
  }, []);
}

// A note window whose writes fail says so once per failure episode; the panel
// puts it in a message box, so a user who does not look at that note learns
// that typing is not being written.
import { useEffect } from 'preact/hooks';
import { describeCause } from '../shared/dbFailure';
import type { IpcEvent } from '../shared/host';
import { translate } from '../shared/i18n';
import { NOTE_SAVE_FAILED, type NoteSaveFailedPayload } from '../shared/types';
import { listenAll } from './listenAll';
import { showMessage } from './showMessage';

export function useSaveFailureNotice(): void {
  useEffect(
    () =>
      listenAll([
        [
          NOTE_SAVE_FAILED,
          (event: IpcEvent<unknown>) => {
            const { error } = (event.payload ?? {}) as Partial<NoteSaveFailedPayload>;
            showMessage(translate('alert.saveFailed', { cause: describeCause(error ?? '', translate) }));
          },
        ],
      ]),
    [],
  );
}

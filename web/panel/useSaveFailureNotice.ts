// A note window whose writes fail says so once per failure episode, and the
// panel puts it in a message box, so a user who does not look at that note
// learns that typing is not being written. The box waits until the panel is
// shown and focused (showMessage), and is dropped when every note that failed
// has written its text since: by then there is nothing left to tell.
import { useEffect, useMemo } from 'preact/hooks';
import { describeCause } from '../shared/dbFailure';
import type { IpcEvent } from '../shared/host';
import { translate } from '../shared/i18n';
import { NOTE_SAVE_FAILED, NOTE_SAVE_RECOVERED, type NoteIdPayload, type NoteSaveFailedPayload } from '../shared/types';
import { listenAll } from './listenAll';
import { showMessage } from './showMessage';

const SAVE_FAILURE = 'save-failure';

export function useSaveFailureNotice(): void {
  const failing = useMemo(() => new Set<number>(), []);

  useEffect(() => {
    let mounted = true;
    const stop = listenAll([
      [
        NOTE_SAVE_FAILED,
        (event: IpcEvent<unknown>) => {
          const { id, error } = (event.payload ?? {}) as Partial<NoteSaveFailedPayload>;
          failing.add(Number(id));
          showMessage(translate('alert.saveFailed', { cause: describeCause(error ?? '', translate) }), {
            kind: SAVE_FAILURE,
            holds: () => mounted && failing.size > 0,
          });
        },
      ],
      [
        NOTE_SAVE_RECOVERED,
        (event: IpcEvent<unknown>) => {
          failing.delete(Number((event.payload as Partial<NoteIdPayload> | null)?.id));
        },
      ],
    ]);
    return () => {
      mounted = false;
      stop();
    };
  }, []);
}

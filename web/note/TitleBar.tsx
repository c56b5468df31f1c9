import { NoteIcon } from './NoteIcon';
import { useTranslation } from '../shared/i18n';
import type { NoteRecord } from '../shared/types';
import type { SaveStatus } from './noteSaver';

interface TitleBarProps {
  note: NoteRecord;
  status: SaveStatus;
  /** What went wrong, in the chosen language, while the status is "failed". */
  failure: string;
  onNew: () => void;
  onLock: () => void;
  onPin: () => void;
  onClose: () => void;
}

/** The bar at the top of the card; a drag region while the note is unlocked. */
export function TitleBar({ note, status, failure, onNew, onLock, onPin, onClose }: TitleBarProps) {
  const { t } = useTranslation();
  const locked = note.is_locked !== 0;
  const pinned = note.is_top !== 0;
  const drag = locked ? undefined : 'true';
  return (
    <div class="note-titlebar" data-drag-region={drag}>
      <div class="note-title" data-drag-region={drag}>
        {note.mode === 'todo' && (
          <span class="mode-badge" title={t('todo.mode')}>
            <NoteIcon name="square-check-big" size={12} />
          </span>
        )}
        <button class="action-btn" title={t('note.newNote')} onClick={onNew}>
          <NoteIcon name="plus" size={12} />
        </button>
        <button class="action-btn" title={locked ? t('note.locked') : t('note.unlocked')} onClick={onLock}>
          {locked ? <NoteIcon name="lock" size={12} /> : <NoteIcon name="lock-open" size={12} />}
        </button>
        <button class="action-btn" title={pinned ? t('note.unpin') : t('note.pin')} onClick={onPin}>
          {pinned ? <NoteIcon name="pin-off" size={12} /> : <NoteIcon name="pin" size={12} />}
        </button>
      </div>
      <div class="note-actions">
        {status === 'failed' ? (
          <span class="save-failed" role="status" title={failure}>
            <NoteIcon name="circle-exclamation-point" size={12} />
            {t('save.failed')}
          </span>
        ) : (
          status !== 'idle' && (
            <span class={`save-indicator ${status}`} title={status === 'saving' ? t('save.saving') : t('save.saved')} />
          )
        )}
        <button class="action-btn delete-btn" title={t('note.close')} onClick={onClose}>
          <NoteIcon name="x" size={12} />
        </button>
      </div>
    </div>
  );
}

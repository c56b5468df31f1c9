// One row of the trash: text, deletion date, countdown, restore and delete for good.
import { RotateCcw, Trash2 } from 'lucide-preact';
import { useTranslation } from '../shared/i18n';
import type { NoteRecord } from '../shared/types';
import { localDate, rowPreview } from './listRules';
import { trashCountdown } from './trashRules';

interface Props {
  note: NoteRecord;
  selected: boolean;
  autoDeleteDays: number;
  placeholder: string;
  onToggle(id: number): void;
  onRestore(note: NoteRecord): void;
  onPermanentDelete(note: NoteRecord): void;
}

export function TrashItem({ note, selected, autoDeleteDays, placeholder, onToggle, onRestore, onPermanentDelete }: Props) {
  const { t } = useTranslation();
  const countdown = trashCountdown(note.update_time, autoDeleteDays, t);
  const hasText = String(note.content ?? '').trim() !== '';
  return (
    <div class={selected ? 'note-item trash-item selected' : 'note-item trash-item'} data-note-id={note.id}>
      <input type="checkbox" class="note-item-check" checked={selected} aria-label={t('list.selectNote')}
        onClick={(event) => event.stopPropagation()}
        onChange={() => onToggle(note.id)} />
      <div class="note-item-color" style={{ background: note.bg_color }} />
      <div class="note-item-body">
        <div class="note-item-text">
          {hasText ? rowPreview(note) : <span class="empty-note-hint">{placeholder}</span>}
        </div>
        <div class="note-item-meta">
          <span>{t('trash.deletedAt')} {localDate(note.update_time)}</span>
          <span class={countdown.urgent ? 'trash-countdown urgent' : 'trash-countdown'}>· {countdown.text}</span>
        </div>
      </div>
      <div class="trash-actions">
        <button type="button" title={t('trash.restore')} onClick={() => onRestore(note)}>
          <RotateCcw size={15} />
        </button>
        <button type="button" class="perm-del" title={t('trash.permanentDelete')} onClick={() => onPermanentDelete(note)}>
          <Trash2 size={15} />
        </button>
      </div>
    </div>
  );
}

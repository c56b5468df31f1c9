// One row of the notes list.
import { Trash2 } from 'lucide-preact';
import { useTranslation } from '../shared/i18n';
import type { NoteRecord } from '../shared/types';
import { localDate, rowPreview } from './listRules';
import { SearchHighlight } from './SearchHighlight';

interface Props {
  note: NoteRecord;
  selected: boolean;
  search: string;
  placeholder: string;
  onToggle(id: number): void;
  onClick(note: NoteRecord): void;
  onContextMenu(event: MouseEvent, note: NoteRecord): void;
  onDelete(note: NoteRecord): void;
}

export function NoteItem({ note, selected, search, placeholder, onToggle, onClick, onContextMenu, onDelete }: Props) {
  const { t } = useTranslation();
  const hasText = String(note.content ?? '').trim() !== '';
  return (
    <div class={selected ? 'note-item selected' : 'note-item'} data-note-id={note.id}
      onClick={() => onClick(note)}
      onContextMenu={(event) => onContextMenu(event, note)}>
      <input type="checkbox" class="note-item-check" checked={selected}
        onClick={(event) => event.stopPropagation()}
        onChange={() => onToggle(note.id)} />
      <div class="note-item-color" style={{ background: note.bg_color }} />
      <div class="note-item-body">
        <div class="note-item-text">
          {hasText ? <SearchHighlight text={rowPreview(note)} query={search} /> : <span class="empty-note-hint">{placeholder}</span>}
        </div>
        <div class="note-item-meta">
          <span>{localDate(note.update_time)}</span>
          {note.is_top !== 0 && <span>{t('list.pinned')}</span>}
          {note.mode === 'todo' && <span>{t('list.todo')}</span>}
        </div>
      </div>
      <button type="button" class="note-item-del" title={t('list.delete')}
        onClick={(event) => {
          event.stopPropagation();
          onDelete(note);
        }}>
        <Trash2 size={14} />
      </button>
    </div>
  );
}

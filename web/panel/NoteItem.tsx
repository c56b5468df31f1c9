// One row of the notes list.
import { Trash2 } from 'lucide-preact';
import { memo } from 'preact/compat';
import type { NoteRecord } from '../shared/types';
import { localDate, rowPreview } from './listRules';
import { SearchHighlight } from './SearchHighlight';

export interface NoteItemLabels {
  pinned: string;
  todo: string;
  delete: string;
  /** The name of the row's check box. */
  select: string;
}

interface Props {
  note: NoteRecord;
  labels: NoteItemLabels;
  selected: boolean;
  search: string;
  placeholder: string;
  onToggle(id: number): void;
  onClick(note: NoteRecord): void;
  /** Opens the row's menu at a viewport point: the pointer's, or the row's own for the keyboard. */
  onMenu(note: NoteRecord, x: number, y: number): void;
  onDelete(note: NoteRecord): void;
}

const MENU_INSET = 24;

/** The keys that open a context menu from the keyboard: the Menu key and Shift+F10. */
function isMenuKey(event: KeyboardEvent): boolean {
  return event.key === 'ContextMenu' || (event.key === 'F10' && event.shiftKey && !event.ctrlKey && !event.altKey);
}

// Rows whose props are unchanged are not rendered again: a list of a thousand
// notes re-sorted or re-filtered only renders the rows that changed.
export const NoteItem = memo(function NoteItem({ note, labels, selected, search, placeholder, onToggle, onClick, onMenu, onDelete }: Props) {
  const hasText = String(note.content ?? '').trim() !== '';
  return (
    <div class={selected ? 'note-item selected' : 'note-item'} data-note-id={note.id}
      role="listitem" tabIndex={0} aria-labelledby={`note-text-${note.id}`} aria-describedby={`note-meta-${note.id}`}
      onClick={() => onClick(note)}
      onKeyDown={(event) => {
        if (isMenuKey(event)) {
          // The menu opens over the row's start, where the eye already is.
          event.preventDefault();
          const row = event.currentTarget.getBoundingClientRect();
          onMenu(note, Math.round(row.left + MENU_INSET), Math.round(row.top + row.height / 2));
          return;
        }
        // Enter on the row itself (not on its check box or button) does what a click does.
        if (event.key !== 'Enter' || event.target !== event.currentTarget) return;
        event.preventDefault();
        onClick(note);
      }}
      onContextMenu={(event) => {
        event.preventDefault();
        onMenu(note, event.clientX, event.clientY);
      }}>
      <input type="checkbox" class="note-item-check" checked={selected} aria-label={labels.select}
        onClick={(event) => event.stopPropagation()}
        onChange={() => onToggle(note.id)} />
      <div class="note-item-color" style={{ background: note.bg_color }} />
      <div class="note-item-body">
        <div class="note-item-text" id={`note-text-${note.id}`}>
          {hasText ? <SearchHighlight text={rowPreview(note)} query={search} /> : <span class="empty-note-hint">{placeholder}</span>}
        </div>
        <div class="note-item-meta" id={`note-meta-${note.id}`}>
          <span>{localDate(note.update_time)}</span>
          {note.is_top !== 0 && <span>{labels.pinned}</span>}
          {note.mode === 'todo' && <span>{labels.todo}</span>}
        </div>
      </div>
      <button type="button" class="note-item-del" title={labels.delete}
        onClick={(event) => {
          event.stopPropagation();
          onDelete(note);
        }}>
        <Trash2 size={14} />
      </button>
    </div>
  );
});

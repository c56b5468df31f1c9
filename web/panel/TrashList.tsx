// The trash tab: trashed notes, newest deletion first, read by a query of
// its own when the tab opens and after each of its own actions.
import { RotateCcw, SearchX, Trash, Trash2 } from 'lucide-preact';
import { useCallback, useEffect, useState } from 'preact/hooks';
import { sql } from '../shared/db';
import { useTranslation } from '../shared/i18n';
import { useNoteStore } from '../shared/noteStore';
import type { NoteRecord } from '../shared/types';
import { askConfirm } from './confirm';
import { filterNotes } from './listRules';
import { BatchBar, SelectAllBar } from './BatchBar';
import { TrashItem } from './TrashItem';

export const SELECT_TRASH = 'SELECT * FROM notes WHERE is_delete = 1 ORDER BY update_time DESC';

interface Props {
  search: string;
  autoDeleteDays: number;
  placeholder: string;
}

const store = () => useNoteStore.getState();

function logFailure(what: string) {
  return (e: unknown) => console.error(what, e);
}

export function TrashList({ search, autoDeleteDays, placeholder }: Props) {
  const { t } = useTranslation();
  const [rows, setRows] = useState<NoteRecord[]>([]);
  const [selection, setSelection] = useState<number[]>([]);

  const reloadRows = useCallback(async () => {
    try {
      setRows(await sql<NoteRecord>(SELECT_TRASH));
    } catch (e) {
      console.error('加载回收站失败', e);
    }
  }, []);

  useEffect(() => {
    void reloadRows();
  }, [reloadRows]);

  const displayed = filterNotes(rows, search);
  const toggle = (id: number) =>
    setSelection((current) => (current.includes(id) ? current.filter((listed) => listed !== id) : [...current, id]));

  const restoreOne = async (note: NoteRecord) => {
    if (!await askConfirm(t('trash.restoreConfirm'))) return;
    await store().restoreNote(note.id);
    await reloadRows();
  };

  const deleteOne = async (note: NoteRecord) => {
    if (!await askConfirm(t('trash.permDeleteConfirm'))) return;
    await store().permanentDelete(note.id);
    await reloadRows();
  };

  const batchRestore = async () => {
    if (!await askConfirm(t('trash.batchRestoreConfirm', { count: selection.length }))) return;
    for (const id of selection) await store().restoreNote(id);
    setSelection([]);
    await reloadRows();
  };

  const batchDelete = async () => {
    if (!await askConfirm(t('trash.batchDeleteConfirm', { count: selection.length }))) return;
    for (const id of selection) await store().permanentDelete(id);
    setSelection([]);
    await reloadRows();
  };

  const emptyAll = async () => {
    if (!await askConfirm(t('trash.emptyTrashConfirm', { count: rows.length }))) return;
    await store().emptyTrash();
    await reloadRows();
  };

  return (
    <div class="note-list trash-list">
      {selection.length > 0 ? (
        <BatchBar count={selection.length} onCancel={() => setSelection([])}>
          <button type="button" title={t('trash.restore')} onClick={() => void batchRestore().catch(logFailure('[batchRestore]'))}>
            <RotateCcw size={13} />{t('trash.restore')}
          </button>
          <button type="button" class="batch-del" title={t('trash.permanentDelete')}
            onClick={() => void batchDelete().catch(logFailure('[batchPermanentDelete]'))}>
            <Trash2 size={13} />{t('trash.permanentDelete')}
          </button>
        </BatchBar>
      ) : (
        displayed.length > 0 && (
          <SelectAllBar onSelectAll={() => setSelection(displayed.map((note) => note.id))}>
            <button type="button" class="batch-empty-trash" title={t('trash.emptyTrash')}
              onClick={() => void emptyAll().catch(logFailure('[emptyTrash]'))}>
              <Trash size={13} />{t('trash.emptyTrash')}
            </button>
          </SelectAllBar>
        )
      )}

      {rows.length === 0 ? (
        <div class="empty-state">
          <Trash2 size={48} strokeWidth={1} class="empty-state-icon" />
          <h3 class="empty-state-title">{t('trash.empty')}</h3>
          <p class="empty-state-text">{t('trash.emptyHint')}</p>
        </div>
      ) : (
        displayed.length === 0 && (
          <div class="empty-state">
            <SearchX size={48} strokeWidth={1} class="empty-state-icon" />
            <h3 class="empty-state-title">{t('trash.noMatch')}</h3>
          </div>
        )
      )}

      <div class="note-items-container">
        {displayed.map((note) => (
          <TrashItem key={note.id} note={note} selected={selection.includes(note.id)} autoDeleteDays={autoDeleteDays}
            placeholder={placeholder} onToggle={toggle}
            onRestore={(target) => void restoreOne(target).catch(logFailure('[restoreNote]'))}
            onPermanentDelete={(target) => void deleteOne(target).catch(logFailure('[permanentDelete]'))} />
        ))}
      </div>
    </div>
  );
}

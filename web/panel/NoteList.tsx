// The notes tab: every live note, filtered, sorted, with selection and batch
// actions, a menu per row and the empty and loading states.
import { DatabaseZap, LoaderCircle, Palette, Pin, PinOff, Plus, Search, StickyNote, Trash2 } from 'lucide-preact';
import { useCallback, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { ColorPickerPanel, ContextMenu, MenuDivider, MenuEntry, clampMenuPosition } from '../shared/ContextMenuShared';
import { describeCause } from '../shared/dbFailure';
import { useTranslation } from '../shared/i18n';
import { useNoteStore } from '../shared/noteStore';
import { closeNoteWindow } from '../shared/noteWindow';
import type { NoteRecord } from '../shared/types';
import { askConfirm } from './confirm';
import { splitHighlight } from './highlight';
import { filterNotes, rowPreview, sortNotes, type SortDir, type SortKey } from './listRules';
import { BatchBar, SelectAllBar } from './BatchBar';
import { NoteItem } from './NoteItem';
import { useRowWindow } from './useRowWindow';
import { NEW_NOTE_REQUEST } from './useNewNote';

// The batch colour panel is given a colour no dot has, so no dot is marked.
const NO_CURRENT_COLOR = '#fff9c4';
const MENU_WIDTH = 160;
// Eight 28 px dots 10 px apart, 14 px padding and a 1 px border on each side.
const COLOR_PANEL_WIDTH = 8 * 28 + 7 * 10 + 2 * 14 + 2;

/**
 * A menu entry's click stops here: the entry's state change re-renders the
 * page before the event reaches the menu, which is gone by then, so the
 * page's outside-click listener would otherwise see it.
 */
function entryClick(action: () => void) {
  return (event: MouseEvent) => {
    event.stopPropagation();
    action();
  };
}

interface Props {
  notes: NoteRecord[];
  search: string;
  sortKey: SortKey;
  sortDir: SortDir;
  placeholder: string;
  loading: boolean;
  onFocusNote(id: number): void;
}

/**
 * The query a row marks with: the search when its preview holds a match, else
 * nothing (which shows the same), so rows without marks keep their props
 * from one keystroke to the next and are not rendered again.
 */
function marksIn(note: NoteRecord, search: string): string {
  if (!search.trim()) return '';
  return splitHighlight(rowPreview(note), search).some((piece) => piece.mark) ? search : '';
}

interface AtNote {
  x: number;
  y: number;
  note: NoteRecord;
}

const store = () => useNoteStore.getState();
const reload = () => void store().loadNotes().catch(() => undefined);

function logFailure(what: string) {
  return (e: unknown) => console.error(what, e);
}

export function NoteList({ notes, search, sortKey, sortDir, placeholder, loading, onFocusNote }: Props) {
  const { t } = useTranslation();
  const [selection, setSelection] = useState<number[]>([]);
  const [menu, setMenu] = useState<AtNote | null>(null);
  const [colorPanel, setColorPanel] = useState<AtNote | null>(null);
  const [batchColor, setBatchColor] = useState<{ x: number; y: number } | null>(null);

  // A database that could never be loaded is said so, instead of an empty list.
  const dbFailure = useNoteStore((state) => (state.dbInitialized ? null : state.dbFailure));
  const displayed = useMemo(() => sortNotes(filterNotes(notes, search), sortKey, sortDir), [notes, search, sortKey, sortDir]);
  const itemsRef = useRef<HTMLDivElement>(null);
  const rowWindow = useRowWindow(displayed.length, itemsRef);
  const labels = useMemo(
    () => ({ pinned: t('list.pinned'), todo: t('list.todo'), delete: t('list.delete'), select: t('list.selectNote') }),
    [t('list.pinned'), t('list.todo'), t('list.delete'), t('list.selectNote')],
  );

  // Menus and panels stop their own clicks; any other click closes the item menu and its colour panel.
  useEffect(() => {
    const onClick = () => {
      setMenu(null);
      setColorPanel(null);
    };
    window.addEventListener('click', onClick);
    return () => window.removeEventListener('click', onClick);
  }, []);

  const toggle = useCallback(
    (id: number) => setSelection((current) => (current.includes(id) ? current.filter((listed) => listed !== id) : [...current, id])),
    [],
  );

  // The rows get callbacks that never change (so unchanged rows skip rendering); they read the latest state here.
  const latest = useRef({ selection, onFocusNote, deleteOne: (_note: NoteRecord) => Promise.resolve() });

  const onRowClick = useCallback((note: NoteRecord) => {
    if (latest.current.selection.length > 0) toggle(note.id);
    else latest.current.onFocusNote(note.id);
  }, [toggle]);

  const onRowMenu = useCallback((note: NoteRecord, atX: number, atY: number) => {
    const { x, y } = clampMenuPosition(atX, atY, MENU_WIDTH);
    setMenu({ x, y, note });
  }, []);

  const onRowDelete = useCallback((note: NoteRecord) => {
    void latest.current.deleteOne(note).catch(logFailure('[deleteNote]'));
  }, []);

  const deleteOne = async (note: NoteRecord) => {
    if (!await askConfirm(t('list.deleteConfirm'))) return;
    await store().deleteNote(note.id);
    await closeNoteWindow(note.id);
  };

  latest.current = { selection, onFocusNote, deleteOne };

  const onMenuPin = async (note: NoteRecord) => {
    await store().updateNote(note.id, { is_top: note.is_top === 0 ? 1 : 0 });
    setMenu(null);
    reload();
  };

  const onMenuDelete = async (note: NoteRecord) => {
    if (await askConfirm(t('list.deleteConfirm'))) {
      await store().deleteNote(note.id);
      await closeNoteWindow(note.id);
    }
    setMenu(null);
  };

  const onItemColor = async (note: NoteRecord, color: string) => {
    await store().updateNote(note.id, { bg_color: color });
    setColorPanel(null);
    reload();
  };

  const batchPin = async (isTop: number) => {
    for (const id of selection) await store().updateNote(id, { is_top: isTop });
    setSelection([]);
    reload();
  };

  const batchDelete = async () => {
    if (!await askConfirm(t('list.batchDeleteConfirm', { count: selection.length }))) return;
    for (const id of selection) {
      await store().deleteNote(id);
      await closeNoteWindow(id).catch(() => undefined);
    }
    setSelection([]);
    reload();
  };

  const onBatchColor = async (color: string) => {
    for (const id of selection) await store().updateNote(id, { bg_color: color });
    setSelection([]);
    setBatchColor(null);
    reload();
  };

  // Below the button, at its left edge, moved left as far as the panel needs to stay inside the window.
  const openBatchColor = (event: MouseEvent) => {
    const rect = (event.currentTarget as HTMLElement).getBoundingClientRect();
    setBatchColor(clampMenuPosition(rect.left, rect.bottom + 4, COLOR_PANEL_WIDTH));
  };

  return (
    <div class="note-list">
      {selection.length > 0 ? (
        <BatchBar count={selection.length} onCancel={() => setSelection([])}>
          <button type="button" title={t('list.pin')} onClick={() => void batchPin(1).catch(logFailure('[batchPin]'))}>
            <Pin size={13} />{t('list.pin')}
          </button>
          <button type="button" title={t('list.unpin')} onClick={() => void batchPin(0).catch(logFailure('[batchPin]'))}>
            <PinOff size={13} />{t('list.unpin')}
          </button>
          <button type="button" title={t('list.changeColor')} onClick={openBatchColor}>
            <Palette size={13} />{t('list.color')}
          </button>
          <button type="button" class="batch-del" title={t('list.delete')}
            onClick={() => void batchDelete().catch(logFailure('[batchDelete]'))}>
            <Trash2 size={13} />{t('list.delete')}
          </button>
        </BatchBar>
      ) : (
        displayed.length > 0 && <SelectAllBar onSelectAll={() => setSelection(displayed.map((note) => note.id))} />
      )}

      {loading ? (
        <div class="empty-state">
          <LoaderCircle size={48} strokeWidth={1} class="empty-state-icon spin" />
          <p class="empty-state-text">{t('list.loading')}</p>
        </div>
      ) : dbFailure && displayed.length === 0 ? (
        <div class="empty-state db-failure" role="alert">
          <DatabaseZap size={48} strokeWidth={1} class="empty-state-icon" />
          <h3 class="empty-state-title">{t('list.dbUnusable')}</h3>
          <p class="empty-state-text" style={{ whiteSpace: 'pre-line', overflowWrap: 'anywhere', maxWidth: '440px' }}>
            {t('list.dbUnusableHint', { file: dbFailure.file, cause: describeCause(dbFailure.error, t) })}
          </p>
        </div>
      ) : (
        displayed.length === 0 && (
          <div class="empty-state">
            <div class="empty-state-icon">
              {search ? <Search size={48} strokeWidth={1} /> : <StickyNote size={48} strokeWidth={1} />}
            </div>
            <h3 class="empty-state-title">{t(search ? 'list.noMatch' : 'list.empty')}</h3>
            <p class="empty-state-text">{search ? t('list.noMatchHint', { query: search }) : t('list.emptyHint')}</p>
            {!search && (
              <button type="button" class="empty-state-btn" onClick={() => window.dispatchEvent(new Event(NEW_NOTE_REQUEST))}>
                <Plus size={16} style={{ marginRight: '6px' }} />{t('list.createNote')}
              </button>
            )}
          </div>
        )
      )}

      <div class="note-items-container" role="list" ref={itemsRef}>
        {rowWindow.before > 0 && <div class="note-items-space" aria-hidden="true" style={{ height: `${rowWindow.before}px` }} />}
        {displayed.slice(rowWindow.start, rowWindow.end).map((note) => (
          <NoteItem key={note.id} note={note} labels={labels} selected={selection.includes(note.id)} search={marksIn(note, search)}
            placeholder={placeholder} onToggle={toggle} onClick={onRowClick} onMenu={onRowMenu}
            onDelete={onRowDelete} />
        ))}
        {rowWindow.after > 0 && <div class="note-items-space" aria-hidden="true" style={{ height: `${rowWindow.after}px` }} />}
      </div>

      {menu && (
        <ContextMenu x={menu.x} y={menu.y} className="panel-context-menu" onClose={() => setMenu(null)}>
          <MenuEntry onClick={entryClick(() => void onMenuPin(menu.note).catch(logFailure('[pin]')))}>
            {menu.note.is_top !== 0 ? <PinOff size={14} style={{ marginRight: '6px' }} /> : <Pin size={14} style={{ marginRight: '6px' }} />}
            {t(menu.note.is_top !== 0 ? 'ctx.unpin' : 'ctx.pin')}
          </MenuEntry>
          <MenuEntry
            onClick={entryClick(() => {
              setColorPanel({ ...clampMenuPosition(menu.x, menu.y, COLOR_PANEL_WIDTH), note: menu.note });
              setMenu(null);
            })}>
            <Palette size={14} style={{ marginRight: '6px' }} />{t('list.changeColor')}
          </MenuEntry>
          <MenuDivider />
          <MenuEntry style={{ color: '#dc2626' }}
            onClick={entryClick(() => void onMenuDelete(menu.note).catch(logFailure('[deleteNote]')))}>
            <Trash2 size={14} style={{ marginRight: '6px' }} />{t('ctx.deleteNote')}
          </MenuEntry>
        </ContextMenu>
      )}

      {colorPanel && (
        <ColorPickerPanel x={colorPanel.x} y={colorPanel.y} className="panel-color-picker"
          label={t('list.changeColor')} onClose={() => setColorPanel(null)} currentColor={colorPanel.note.bg_color}
          onSelect={(color) => void onItemColor(colorPanel.note, color).catch(logFailure('[color]'))} />
      )}

      {batchColor && (
        <ColorPickerPanel x={batchColor.x} y={batchColor.y} className="panel-color-picker" currentColor={NO_CURRENT_COLOR}
          label={t('list.changeColor')} onClose={() => setBatchColor(null)}
          onSelect={(color) => void onBatchColor(color).catch(logFailure('[batchColor]'))} />
      )}
    </div>
  );
}

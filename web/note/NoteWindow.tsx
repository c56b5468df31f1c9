import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { noteTextExport } from '../shared/backup';
import { clampMenuPosition, hexToRgba, type MenuPosition } from '../shared/ContextMenuShared';
import { selectActiveNotes } from '../shared/db';
import { describeCause, failureText } from '../shared/dbFailure';
import { currentWindow, emit, invoke, listen, message, setBeforeClose, type UnlistenFn } from '../shared/host';
import { translate, useTranslation } from '../shared/i18n';
import { useNoteStore } from '../shared/noteStore';
import { getScaleFactor, physicalToLogical } from '../shared/placement';
import { useSettingsStore } from '../shared/settingsStore';
import {
  NOTE_SAVE_FAILED,
  NOTES_IMPORTED,
  type NewNoteHint,
  type NoteIdPayload,
  type NoteMode,
  type NotePatch,
  type NoteRecord,
  type NoteSaveFailedPayload,
  type NoteUpdatedPayload,
} from '../shared/types';
import { NoteMenu, type NoteMenuActions, type OpenPicker, type PickerKind } from './NoteMenu';
import { NO_WORDS, convertContent, countWords, noteTitle, sameGeometry, sameNote, type WordCount } from './noteRules';
import { NoteSaver, type SaveStatus } from './noteSaver';
import { OwnEchoes } from './ownEchoes';
import { TitleBar } from './TitleBar';
import { TodoList } from './TodoList';
import { parseTodo, stringifyTodo, type TodoItem } from './todo';
import { WordCountBar } from './WordCountBar';

const FOCUS_DELAY_MS = 300;
const DISARM_DELAY_MS = 2000;
const CLONE_OFFSET = 28;

/** The open-note list must never break the page. */
function guarded(work: () => void): void {
  try {
    work();
  } catch {
    // the list stays as it was
  }
}

/** The editing history step a Ctrl key asks for: Z undoes, Shift+Z and Y redo. */
function historyCommand(key: string, shift: boolean): 'undo' | 'redo' | null {
  if (key === 'z') return shift ? 'redo' : 'undo';
  if (key === 'y' && !shift) return 'redo';
  return null;
}

function isTextField(target: EventTarget | null): boolean {
  return target instanceof HTMLTextAreaElement || (target instanceof HTMLInputElement && target.type === 'text');
}

function storeRecord(id: number): NoteRecord | undefined {
  return useNoteStore.getState().notes.find((note) => note.id === id);
}

interface NoteWindowProps {
  noteId: number | null;
}

/** One note as a card: title bar, text or checklist, menu and pickers. */
export function NoteWindow({ noteId: id }: NoteWindowProps) {
  const { t } = useTranslation();
  // Only the settings the card draws: a change elsewhere in the record (the
  // open-note list changes each time a window opens or closes) redraws nothing.
  const placeholder = useSettingsStore((state) => state.settings.placeholder);
  const noteOpacity = useSettingsStore((state) => state.settings.noteOpacity);
  const showWordCount = useSettingsStore((state) => state.settings.showWordCount);
  // A note the store already holds is drawn at once, without a loading frame.
  const [note, setNote] = useState<NoteRecord | null>(() => (id === null ? null : storeRecord(id) ?? null));
  const [status, setStatus] = useState<SaveStatus>('idle');
  // The last failed write's error while the status is "failed".
  const [failure, setFailure] = useState<unknown>(null);
  const [menu, setMenu] = useState<MenuPosition | null>(null);
  const [picker, setPicker] = useState<OpenPicker | null>(null);
  const [deleteArmed, setDeleteArmed] = useState(false);
  const textRef = useRef<HTMLTextAreaElement>(null);
  const disarmTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const deleteArmedRef = useRef(false);
  // The note as drawn, readable at once by handlers that run between renders.
  const shown = useRef<NoteRecord | null>(note);

  const show = (next: NoteRecord) => {
    shown.current = next;
    setNote(next);
  };

  const echoes = useMemo(() => new OwnEchoes(), []);
  const saver = useMemo(
    () =>
      new NoteSaver({
        write: async (patch: NotePatch) => {
          if (id === null) return;
          echoes.expect(patch);
          try {
            await useNoteStore.getState().updateNote(id, patch);
          } catch (e) {
            echoes.forget(patch);
            throw e;
          }
        },
        onStatus: setStatus,
        onFailure: (error, first) => {
          setFailure(error);
          // The panel says so once per episode, however often the write is retried.
          if (first && id !== null) {
            const payload: NoteSaveFailedPayload = { id, error: failureText(error) };
            void emit(NOTE_SAVE_FAILED, payload).catch(() => undefined);
          }
        },
      }),
    [],
  );

  // Takes over the store record, keeping what the saver says is not written yet.
  const syncFromStore = () => {
    if (id === null) return;
    const record = storeRecord(id);
    if (!record) return;
    show(saver.view(record));
  };

  // ---------------------------------------------------------------- operations

  const closeNote = async () => {
    if (id === null) return;
    if (useSettingsStore.getState().settings.minimizeToTray) {
      // The window comes back as a person left it, without a menu hanging open.
      closeMenus();
      await invoke('hide_note_window', { noteId: id });
      return;
    }
    // Text that cannot be written yet stays on screen, in its failed state, rather than going away with the window.
    if (!(await saver.flush())) return;
    guarded(() => useSettingsStore.getState().removeOpenNoteId(id));
    await invoke('close_note_window', { noteId: id });
  };

  const togglePin = async () => {
    if (id === null) return;
    const flag = shown.current && shown.current.is_top !== 0 ? 0 : 1;
    await saver.write({ is_top: flag });
    await currentWindow().setAlwaysOnTop(flag === 1);
  };

  const toggleLock = async () => {
    const current = shown.current;
    if (id === null || !current) return;
    await saver.write({ is_locked: current.is_locked !== 0 ? 0 : 1 });
  };

  const requestNewNote = () => {
    const current = shown.current;
    if (!current) return;
    const hint: NewNoteHint = { pos_x: current.pos_x, pos_y: current.pos_y };
    void emit('new-note', hint).catch(() => undefined);
  };

  const editContent = (value: string) => {
    const current = shown.current;
    if (current) show({ ...current, content: value });
    saver.edit(value);
  };

  // A restore or merge replaced rows: this window's note is read again. Where
  // the database now holds another note than the one this window knew, the
  // window takes it over whole and forgets the saves it had waiting, which
  // would write the old text over it; a note no longer live closes its window.
  const takeRestored = async () => {
    if (id === null) return;
    const known = storeRecord(id) ?? shown.current;
    let rows: NoteRecord[];
    try {
      rows = await selectActiveNotes();
    } catch (e) {
      console.error('读取恢复后的便签失败:', e);
      return;
    }
    const restored = rows.find((row) => row.id === id);
    if (!restored) {
      saver.reset();
      setBeforeClose(undefined);
      await currentWindow().close();
      return;
    }
    if (!known || !sameNote(known, restored)) {
      saver.reset();
      closeMenus();
      if (!known || known.is_top !== restored.is_top) {
        void currentWindow().setAlwaysOnTop(restored.is_top !== 0).catch(() => undefined);
      }
      if (!known || !sameGeometry(known, restored)) {
        void invoke('update_note_window', {
          noteId: id, x: restored.pos_x, y: restored.pos_y, w: restored.width, h: restored.height, isTop: restored.is_top === 1,
        }).catch(() => undefined);
      }
    }
    useNoteStore.setState({ notes: rows });
  };

  const closeMenus = () => {
    setMenu(null);
    setPicker(null);
    deleteArmedRef.current = false;
    setDeleteArmed(false);
  };

  const switchMode = async (target: NoteMode) => {
    if (id === null) return;
    const source = shown.current?.content ?? '';
    await saver.switchContent({ mode: target, content: convertContent(source, target) }, source);
  };

  const copyText = () => {
    const current = shown.current;
    if (!current) return;
    try {
      void navigator.clipboard.writeText(current.content).catch(() => undefined);
    } catch {
      // no clipboard: nothing copied
    }
  };

  const cloneNote = async () => {
    const source = shown.current;
    if (!source) return;
    try {
      const store = useNoteStore.getState();
      const row = await store.addNote({ pos_x: source.pos_x + CLONE_OFFSET, pos_y: source.pos_y + CLONE_OFFSET });
      if (!row) return;
      await store.updateNote(row.id, {
        content: source.content,
        bg_color: source.bg_color,
        font_size: source.font_size,
        font_color: source.font_color,
        mode: source.mode,
      });
      await invoke('create_note_window', {
        noteId: row.id,
        x: row.pos_x,
        y: row.pos_y,
        w: row.width,
        h: row.height,
        bgColor: source.bg_color,
        isTop: false,
      });
      guarded(() => useSettingsStore.getState().addOpenNoteId(row.id));
    } catch (e) {
      console.error('复制便签失败:', e);
    }
  };

  const exportText = async () => {
    if (id === null || !shown.current) return;
    try {
      // What the user sees goes out: text typed in the last moments is written first.
      await saver.flush();
      const unsaved = saver.unsavedContent;
      const record = storeRecord(id);
      const content = unsaved !== null && record
        ? noteTextExport({ ...record, content: unsaved })
        : useNoteStore.getState().exportNote(id);
      await invoke('export_note_to_file', { noteId: id, content });
    } catch (e) {
      console.error('导出失败:', e);
      // A box on this note's window, like the host's file dialog before it.
      void message(translate('alert.exportFail', { cause: failureText(e) }), translate('dialog.ok')).catch(() => undefined);
    }
  };

  const disarm = () => {
    if (disarmTimer.current !== null) clearTimeout(disarmTimer.current);
    disarmTimer.current = null;
  };

  const requestDelete = async () => {
    if (id === null) return;
    if (!deleteArmedRef.current) {
      deleteArmedRef.current = true;
      setDeleteArmed(true);
      disarm();
      disarmTimer.current = setTimeout(() => {
        disarmTimer.current = null;
        deleteArmedRef.current = false;
        setDeleteArmed(false);
      }, DISARM_DELAY_MS);
      return;
    }
    deleteArmedRef.current = false;
    setDeleteArmed(false);
    disarm();
    try {
      await saver.flush();
      await useNoteStore.getState().deleteNote(id);
    } catch {
      return; // the note and its window stay
    }
    await invoke('close_note_window', { noteId: id });
  };

  const setStyle = async (patch: NotePatch, kind: PickerKind) => {
    if (id === null) return;
    try {
      await saver.write(patch);
    } catch {
      return; // the picker stays open, the style unchanged
    }
    setPicker((open) => (open?.kind === kind ? null : open));
  };

  const actions: NoteMenuActions = {
    toggleLock: () => {
      setMenu(null);
      void toggleLock().catch(() => undefined);
    },
    togglePin: () => {
      setMenu(null);
      void togglePin().catch(() => undefined);
    },
    switchMode: () => {
      setMenu(null);
      void switchMode(shown.current?.mode === 'todo' ? 'normal' : 'todo').catch(() => undefined);
    },
    openPicker: (kind) => {
      if (!menu) return;
      setPicker({ kind, x: menu.x, y: menu.y });
      setMenu(null);
    },
    copyText: () => {
      copyText();
      setMenu(null);
    },
    cloneNote: () => {
      void cloneNote().finally(() => setMenu(null));
    },
    exportText: () => {
      void exportText();
      setMenu(null);
    },
    requestDelete: () => void requestDelete().catch(() => undefined),
    setBgColor: (bg_color) => void setStyle({ bg_color }, 'bgColor'),
    setFontSize: (font_size) => void setStyle({ font_size }, 'fontSize'),
    setFontColor: (font_color) => void setStyle({ font_color }, 'fontColor'),
    setFontFamily: (font_family) => void setStyle({ font_family }, 'fontFamily'),
  };

  // Handlers installed once read the operations of the latest render.
  const latest = useRef({ closeNote, togglePin, toggleLock, closeMenus });
  latest.current = { closeNote, togglePin, toggleLock, closeMenus };

  // ---------------------------------------------------------------- mount

  useEffect(() => {
    let alive = true;
    const releases: UnlistenFn[] = [];
    const keep = (pending: Promise<UnlistenFn>) => {
      pending.then((release) => (alive ? releases.push(release) : release())).catch(() => undefined);
    };

    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') {
        void latest.current.closeNote().catch(() => undefined);
        return;
      }
      if (!e.ctrlKey) return;
      const key = e.key.toLowerCase();
      const history = historyCommand(key, e.shiftKey);
      if (history && isTextField(e.target)) {
        // The web view keeps each field's undo steps but binds no key to them.
        e.preventDefault();
        document.execCommand(history);
        return;
      }
      if (!e.shiftKey) return;
      if (key === 'p') {
        e.preventDefault();
        void latest.current.togglePin().catch(() => undefined);
      } else if (key === 'l') {
        e.preventDefault();
        void latest.current.toggleLock().catch(() => undefined);
      }
    };
    const onClick = (e: MouseEvent) => {
      const target = e.target;
      if (target instanceof Element && target.closest('.context-menu')) return;
      latest.current.closeMenus();
    };
    // However the window was hidden, it comes back without its menu.
    const onVisibility = () => {
      if (document.visibilityState === 'hidden') latest.current.closeMenus();
    };
    window.addEventListener('keydown', onKey);
    window.addEventListener('click', onClick);
    document.addEventListener('visibilitychange', onVisibility);

    if (id === null) {
      console.error('无效的便签 ID，关闭窗口');
      void currentWindow().close().catch(() => undefined);
      return () => {
        alive = false;
        window.removeEventListener('keydown', onKey);
        window.removeEventListener('click', onClick);
        document.removeEventListener('visibilitychange', onVisibility);
      };
    }

    setBeforeClose(() => saver.flush());

    void (async () => {
      const store = useNoteStore.getState();
      try {
        await store.ensureDb();
        await store.addNoteById(id);
      } catch {
        return;
      }
      guarded(() => useSettingsStore.getState().addOpenNoteId(id));
    })();

    syncFromStore();
    const unsubscribeStore = useNoteStore.subscribe((state, previous) => {
      if (alive && state.notes !== previous.notes) syncFromStore();
    });

    keep(
      listen<NoteUpdatedPayload>('note-updated', (event) => {
        const { id: updated, patch } = event.payload;
        if (!alive || updated !== id) return;
        if (echoes.isOwn(patch)) return;
        if ('is_top' in patch && patch.is_top !== undefined) {
          void currentWindow().setAlwaysOnTop(patch.is_top !== 0).catch(() => undefined);
        }
        if (storeRecord(id)) {
          // Into the store record too, so the next sync keeps it.
          useNoteStore.setState({
            notes: useNoteStore.getState().notes.map((n) => (n.id === id ? { ...n, ...patch } : n)),
          });
        } else if (shown.current) {
          const merged = { ...shown.current, ...patch };
          show(saver.view(merged));
        }
      }),
    );

    keep(
      listen(NOTES_IMPORTED, () => {
        if (alive) void takeRestored().catch(() => undefined);
      }),
    );

    keep(
      listen<NoteIdPayload>('note-deleted', (event) => {
        if (!alive || event.payload.id !== id) return;
        void saver
          .flush()
          .catch(() => undefined)
          .then(() => currentWindow().close())
          .catch(() => undefined);
      }),
    );

    const focusTimer = setTimeout(() => textRef.current?.focus(), FOCUS_DELAY_MS);

    void getScaleFactor().then((factor) => {
      if (!alive) return;
      const win = currentWindow();
      keep(win.onMoved((e) => {
        if (alive) saver.move(physicalToLogical(e.payload.x, factor), physicalToLogical(e.payload.y, factor));
      }));
      keep(win.onResized((e) => {
        if (alive) saver.resize(physicalToLogical(e.payload.width, factor), physicalToLogical(e.payload.height, factor));
      }));
    });

    return () => {
      alive = false;
      unsubscribeStore();
      clearTimeout(focusTimer);
      for (const release of releases) release();
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('click', onClick);
      document.removeEventListener('visibilitychange', onVisibility);
    };
  }, []);

  // Title, while a note is shown.
  const lastTitle = useRef<string | null>(null);
  useEffect(() => {
    if (!note) return;
    const title = noteTitle(note.content, translate('note.title'));
    if (title === lastTitle.current) return;
    lastTitle.current = title;
    try {
      void currentWindow().setTitle(title).catch(() => undefined);
    } catch {
      // outside the host: no window to title
    }
  }, [note?.content, note !== null]);

  // Counted only while the bar is shown: a long note is split on every key otherwise.
  const wordCount = useMemo<WordCount>(
    () => (showWordCount && note ? countWords(note.content, note.mode) : NO_WORDS),
    [showWordCount, note?.content, note?.mode],
  );

  // ---------------------------------------------------------------- drawing

  if (!note) {
    return (
      <div
        class="note-loading"
        style={{
          width: '100%',
          height: '100%',
          display: 'flex',
          alignItems: 'center',
          justifyContent: 'center',
          fontSize: '13px',
          color: 'rgba(0,0,0,0.2)',
          background: 'transparent',
        }}
      >
        {t('note.loading')}
      </div>
    );
  }

  const bodyStyle = { fontSize: `${note.font_size}px`, color: note.font_color, fontFamily: note.font_family };
  const todo = note.mode === 'todo';

  return (
    <div
      class="note-card"
      style={{ background: hexToRgba(note.bg_color, noteOpacity) }}
      onContextMenu={(e) => {
        e.preventDefault();
        setMenu(clampMenuPosition(e.clientX, e.clientY));
        setPicker(null);
      }}
    >
      <TitleBar
        note={note}
        status={status}
        failure={status === 'failed' ? t('save.failedHint', { cause: describeCause(failure, t) }) : ''}
        onNew={requestNewNote}
        onLock={() => void toggleLock().catch(() => undefined)}
        onPin={() => void togglePin().catch(() => undefined)}
        onClose={() => void closeNote().catch(() => undefined)}
      />
      {todo ? (
        <div class="note-body todo-mode" style={bodyStyle}>
          <TodoList
            items={parseTodo(note.content)}
            onChange={(items: TodoItem[]) => editContent(stringifyTodo(items))}
            placeholder={placeholder}
            fontColor={note.font_color}
          />
        </div>
      ) : (
        <textarea
          ref={textRef}
          class="note-body"
          value={note.content}
          placeholder={placeholder}
          spellcheck={false}
          style={bodyStyle}
          onInput={(e) => editContent(e.currentTarget.value)}
        />
      )}
      <div class="resize-handle" />
      <NoteMenu note={note} menu={menu} picker={picker} deleteArmed={deleteArmed} actions={actions} />
      {showWordCount && <WordCountBar count={wordCount} todo={todo} />}
    </div>
  );
}

import { useMemo, useRef, useState } from 'preact/hooks';
import { clampMenuPosition, hexToRgba, type MenuPosition } from '../shared/ContextMenuShared';
import { describeCause } from '../shared/dbFailure';
import { useTranslation } from '../shared/i18n';
import { useSettingsStore } from '../shared/settingsStore';
import type { NotePatch, NoteRecord } from '../shared/types';
import { composing, onCommit } from './composing';
import { detached } from './detached';
import {
  closeNote, cloneNote, copyText, deleteNote, editContent, exportText, requestNewNote, setStyle, storeRecord,
  switchMode, toggleLock, togglePin, type NoteHandle,
} from './noteActions';
import { NoteLoading } from './NoteLoading';
import { NoteMenu, type NoteMenuActions, type OpenPicker, type PickerKind } from './NoteMenu';
import { NO_WORDS, countWords, type WordCount } from './noteRules';
import { TitleBar } from './TitleBar';
import { TodoList } from './TodoList';
import { parseTodo, stringifyTodo } from './todo';
import { useFocusOnOpen } from './useFocusOnOpen';
import { useNoteSaver } from './useNoteSaver';
import { useNoteShortcuts } from './useNoteShortcuts';
import { useNoteSync } from './useNoteSync';
import { useTwoClickDelete } from './useTwoClickDelete';
import { useWindowGeometry } from './useWindowGeometry';
import { useWindowTitle } from './useWindowTitle';
import { WordCountBar } from './WordCountBar';

interface NoteCardProps {
  id: number;
}

/** One note as a card: title bar, text or checklist, menu and pickers. */
export function NoteCard({ id }: NoteCardProps) {
  const { t } = useTranslation();
  // Only the settings the card draws: a change elsewhere in the record (the
  // open-note list changes each time a window opens or closes) redraws nothing.
  const placeholder = useSettingsStore((state) => state.settings.placeholder);
  const noteOpacity = useSettingsStore((state) => state.settings.noteOpacity);
  const showWordCount = useSettingsStore((state) => state.settings.showWordCount);
  // A note the store already holds is drawn at once, without a loading frame.
  const [note, setNote] = useState<NoteRecord | null>(() => storeRecord(id) ?? null);
  const shown = useRef<NoteRecord | null>(note);
  const [menu, setMenu] = useState<MenuPosition | null>(null);
  const [picker, setPicker] = useState<OpenPicker | null>(null);
  const textRef = useRef<HTMLTextAreaElement>(null);
  const { saver, echoes, status, failure } = useNoteSaver(id);
  const deletion = useTwoClickDelete();

  const handle = useMemo<NoteHandle>(() => ({
    id,
    saver,
    shown: () => shown.current,
    show: (next) => {
      shown.current = next;
      setNote(next);
    },
    closeMenus: () => {
      setMenu(null);
      setPicker(null);
      deletion.disarm();
    },
  }), []);

  useNoteShortcuts(handle);
  useNoteSync(handle, echoes);
  useFocusOnOpen(textRef);
  useWindowGeometry(saver, () => storeRecord(id) ?? null);
  useWindowTitle(note);

  // Counted only while the bar is shown: a long note is split on every key otherwise.
  const wordCount = useMemo<WordCount>(
    () => (showWordCount && note ? countWords(note.content, note.mode) : NO_WORDS),
    [showWordCount, note?.content, note?.mode],
  );

  if (!note) return <NoteLoading />;

  const withMenuClosed = (work: () => void) => () => {
    setMenu(null);
    work();
  };
  const pickStyle = (kind: PickerKind) => (patch: NotePatch) =>
    void setStyle(handle, patch).then((written) => {
      // A failed write leaves the picker open, the style unchanged.
      if (written) setPicker((open) => (open?.kind === kind ? null : open));
    });
  const actions: NoteMenuActions = {
    toggleLock: withMenuClosed(() => detached(toggleLock(handle))),
    togglePin: withMenuClosed(() => detached(togglePin(handle))),
    switchMode: withMenuClosed(() => detached(switchMode(handle, shown.current?.mode === 'todo' ? 'normal' : 'todo'))),
    openPicker: (kind) => {
      if (!menu) return;
      setPicker({ kind, x: menu.x, y: menu.y });
      setMenu(null);
    },
    copyText: () => {
      copyText(handle);
      setMenu(null);
    },
    cloneNote: () => void cloneNote(handle).finally(() => setMenu(null)),
    exportText: () => {
      void exportText(handle);
      setMenu(null);
    },
    requestDelete: () => {
      if (deletion.press()) detached(deleteNote(handle));
    },
    setBgColor: (bg_color) => pickStyle('bgColor')({ bg_color }),
    setFontSize: (font_size) => pickStyle('fontSize')({ font_size }),
    setFontColor: (font_color) => pickStyle('fontColor')({ font_color }),
    setFontFamily: (font_family) => pickStyle('fontFamily')({ font_family }),
  };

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
        onNew={() => requestNewNote(handle)}
        onLock={() => detached(toggleLock(handle))}
        onPin={() => detached(togglePin(handle))}
        onClose={() => detached(closeNote(handle))}
      />
      {todo ? (
        <div class="note-body todo-mode" style={bodyStyle}>
          <TodoList
            items={parseTodo(note.content)}
            onChange={(items, composingText) => editContent(handle, stringifyTodo(items), composingText)}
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
          onInput={(e) => editContent(handle, e.currentTarget.value, composing(e))}
          {...onCommit((field) => editContent(handle, field.value))}
        />
      )}
      <div class="resize-handle" />
      <NoteMenu note={note} menu={menu} picker={picker} deleteArmed={deletion.armed} actions={actions} />
      {showWordCount && <WordCountBar count={wordCount} todo={todo} />}
    </div>
  );
}

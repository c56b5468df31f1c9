import { NoteIcon } from './NoteIcon';
import { useEffect, useRef, useState } from 'preact/hooks';
import { useTranslation } from '../shared/i18n';
import { useSettingsStore } from '../shared/settingsStore';
import { composing, onCommit } from './composing';
import { Confetti } from './Confetti';
import { addItem, editItem, removeItem, todoProgress, toggleItem, type TodoItem } from './todo';

const FOCUS_DELAY_MS = 300;
const REFOCUS_DELAY_MS = 50;

interface TodoListProps {
  items: TodoItem[];
  /** `composing`: the items hold an input method's uncommitted text (shown, not saved). */
  onChange: (items: TodoItem[], composing?: boolean) => void;
  placeholder: string;
  fontColor?: string;
}

/** The checklist body: progress, one editable row per item, the add field. */
export function TodoList({ items, onChange, placeholder, fontColor }: TodoListProps) {
  const { t } = useTranslation();
  const celebrate = useSettingsStore((state) => state.settings.enableCelebration);
  const [draft, setDraft] = useState('');
  const addRef = useRef<HTMLInputElement>(null);
  const itemsRef = useRef<HTMLDivElement>(null);
  // Set by an add until its item is drawn: the new last row is then scrolled to.
  const revealAdded = useRef(false);

  useEffect(() => {
    const timer = setTimeout(() => addRef.current?.focus(), FOCUS_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);

  const add = () => {
    const next = addItem(items, draft);
    if (!next) return;
    revealAdded.current = true;
    onChange(next);
    setDraft('');
    setTimeout(() => addRef.current?.focus(), REFOCUS_DELAY_MS);
  };

  useEffect(() => {
    if (!revealAdded.current) return;
    revealAdded.current = false;
    itemsRef.current?.lastElementChild?.scrollIntoView({ block: 'nearest' });
  }, [items.length]);

  const { done, total, complete } = todoProgress(items);

  return (
    <div class="todo-list" style={fontColor ? { color: fontColor } : undefined}>
      {celebrate && <Confetti show={complete} />}
      {total > 0 && (
        <div class="todo-progress">
          <div class={complete ? 'todo-progress-bar all-done' : 'todo-progress-bar'} style={{ width: `${(done / total) * 100}%` }} />
          <span class="todo-progress-text">{complete ? t('todo.allDone') : `${done}/${total}`}</span>
        </div>
      )}
      <div class="todo-items" ref={itemsRef}>
        {items.map((item, index) => (
          <div key={index} class={item.done ? 'todo-item done' : 'todo-item'}>
            <button
              class="todo-checkbox"
              title={item.done ? t('todo.markUndone') : t('todo.markDone')}
              onClick={() => onChange(toggleItem(items, index))}
            >
              {item.done ? <NoteIcon name="check" size={14} /> : <NoteIcon name="square" size={14} />}
            </button>
            <input
              class="todo-item-text"
              type="text"
              value={item.text}
              spellcheck={false}
              style={item.done ? { textDecoration: 'line-through', opacity: 0.5 } : undefined}
              onInput={(e) => onChange(editItem(items, index, e.currentTarget.value), composing(e))}
              {...onCommit((field) => onChange(editItem(items, index, field.value), false))}
            />
            <button class="todo-item-del" title={t('todo.removeItem')} onClick={() => onChange(removeItem(items, index))}>
              <NoteIcon name="x" size={12} />
            </button>
          </div>
        ))}
      </div>
      <div class="todo-add">
        <input
          ref={addRef}
          class="todo-add-input"
          type="text"
          value={draft}
          spellcheck={false}
          placeholder={placeholder !== '' ? placeholder : t('todo.addPlaceholder')}
          onInput={(e) => setDraft(e.currentTarget.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter' && !e.isComposing) add();
          }}
        />
        <button class="todo-add-btn" title={t('todo.add')} onClick={add}>
          <NoteIcon name="plus" size={14} />
        </button>
      </div>
    </div>
  );
}

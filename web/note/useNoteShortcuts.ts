import { useEffect } from 'preact/hooks';
import { detached } from './detached';
import { closeNote, toggleLock, togglePin, type NoteHandle } from './noteActions';

/** The editing history step a Ctrl key asks for: Z undoes, Shift+Z and Y redo. */
function historyCommand(key: string, shift: boolean): 'undo' | 'redo' | null {
  if (key === 'z') return shift ? 'redo' : 'undo';
  if (key === 'y' && !shift) return 'redo';
  return null;
}

function isTextField(target: EventTarget | null): boolean {
  return target instanceof HTMLTextAreaElement || (target instanceof HTMLInputElement && target.type === 'text');
}

/**
 * The window's keys (Escape closes, Ctrl+Shift+P pins, Ctrl+Shift+L locks,
 * the undo and redo keys in text fields) and what closes its menus: a click
 * outside them, or the window being hidden.
 */
export function useNoteShortcuts(h: NoteHandle): void {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      // A key an input method takes while it composes (Escape cancels the composition) is its own.
      if (e.isComposing) return;
      if (e.key === 'Escape') {
        detached(closeNote(h));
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
        detached(togglePin(h));
      } else if (key === 'l') {
        e.preventDefault();
        detached(toggleLock(h));
      }
    };
    const onClick = (e: MouseEvent) => {
      const target = e.target;
      if (target instanceof Element && target.closest('.context-menu')) return;
      h.closeMenus();
    };
    // However the window was hidden, it comes back without its menu.
    const onVisibility = () => {
      if (document.visibilityState === 'hidden') h.closeMenus();
    };
    window.addEventListener('keydown', onKey);
    window.addEventListener('click', onClick);
    document.addEventListener('visibilitychange', onVisibility);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('click', onClick);
      document.removeEventListener('visibilitychange', onVisibility);
    };
  }, []);
}

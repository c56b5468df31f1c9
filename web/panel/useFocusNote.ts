// A click on a listed note: show and focus its window, or open one.
import { useCallback } from 'preact/hooks';
import { getAllWindows } from '../shared/host';
import { useNoteStore } from '../shared/noteStore';
import { openNoteWindow } from '../shared/noteWindow';
import { useSettingsStore } from '../shared/settingsStore';

export async function focusNote(id: number): Promise<void> {
  try {
    const label = `note-${id}`;
    const existing = (await getAllWindows()).find((window) => window.label === label);
    if (existing) {
      await existing.show();
      await existing.setFocus();
      return;
    }
    const note = useNoteStore.getState().notes.find((candidate) => candidate.id === id);
    if (!note) return;
    await openNoteWindow(note);
    useSettingsStore.getState().addOpenNoteId(note.id);
  } catch (e) {
    console.error('聚焦便签失败:', e);
  }
}

export function useFocusNote(): (id: number) => Promise<void> {
  return useCallback((id: number) => focusNote(id), []);
}

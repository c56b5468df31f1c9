// Start-up of the panel page: load the notes (waiting for the database),
// reopen the note windows that were open last time, and hide the panel on a
// launch at sign-in unless the user wants to see it.
import { currentWindow, debugLog, invoke } from '../shared/host';
import { useNoteStore } from '../shared/noteStore';
import { openNoteWindow } from '../shared/noteWindow';
import { useSettingsStore } from '../shared/settingsStore';
import { tellUnsavedWritesWritten, writeUnsavedWrites } from './unsavedWrites';

const SETTINGS_KEY = 'varu-notes-settings';
const READY_RETRY_MS = 500;
const READY_RETRIES = 60;
const EMPTY_RETRY_MS = 1000;
const EMPTY_RETRIES = 10;

function delay(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

/** The stored open-note list as it stands, elements unchecked; [] when missing or unreadable. */
export function readOpenNoteIds(): unknown[] {
  try {
    const text = globalThis.localStorage?.getItem(SETTINGS_KEY);
    if (!text) return [];
    const record = JSON.parse(text) as { openNoteIds?: unknown } | null;
    const ids = record?.openNoteIds;
    return Array.isArray(ids) ? ids : [];
  } catch {
    return [];
  }
}

async function reload(): Promise<void> {
  try {
    await useNoteStore.getState().loadNotes();
  } catch {
    // the loops below try again
  }
}

const notes = () => useNoteStore.getState().notes;

async function reopenWindows(ids: unknown[]): Promise<void> {
  try {
    console.log(`[bootstrap] 恢复便签: openIds=${JSON.stringify(ids)}, notes=${notes().length}条`);
    for (const id of ids) {
      const note = notes().find((candidate) => candidate.id === id);
      if (!note || note.is_delete !== 0) continue;
      try {
        await openNoteWindow(note);
        console.log(`[bootstrap] 已恢复: note-${String(id)}`);
      } catch (e) {
        console.error(`恢复便签 note-${String(id)} 失败:`, e);
      }
    }
  } catch (e) {
    console.error('恢复便签窗口流程失败:', e);
  }
}

/** The note windows of the open-note list, reopened once the notes have loaded. */
export function reopenOpenNotes(): Promise<void> {
  return reopenWindows(readOpenNoteIds());
}

async function hideOnAutostartLaunch(): Promise<void> {
  try {
    const launch = await invoke<boolean>('is_autostart_launch');
    if (launch === true && !useSettingsStore.getState().settings.showPanelOnStart) await currentWindow().hide();
  } catch {
    // the panel stays visible
  }
}

export async function bootstrap(): Promise<void> {
  await debugLog('[bootstrap] 开始初始化...');
  if (await writeUnsavedWrites()) tellUnsavedWritesWritten();
  await useNoteStore.getState().loadNotes();
  const okText = () => String(useNoteStore.getState().dbInitialized);
  await debugLog(`[bootstrap] 首次 loadNotes: ok=${okText()}, notes=${notes().length}`);

  for (let attempt = 0; !useNoteStore.getState().dbInitialized && attempt < READY_RETRIES; ) {
    await delay(READY_RETRY_MS);
    await reload();
    attempt += 1;
    await debugLog(`[bootstrap] 重试 #${attempt}: ok=${okText()}, notes=${notes().length}`);
  }

  const ids = readOpenNoteIds();

  if (notes().length === 0) {
    console.log('[bootstrap] notes 为空，开始额外重试...');
    for (let round = 1; round <= EMPTY_RETRIES; round++) {
      if (notes().length > 0) {
        console.log(`[bootstrap] 额外重试 #${round}: 成功加载 ${notes().length} 条便签`);
        break;
      }
      console.log(`[bootstrap] 额外重试 #${round}: 仍为空，等待 1s...`);
      await delay(EMPTY_RETRY_MS);
      await reload();
    }
  }

  await reopenWindows(ids);
  await hideOnAutostartLaunch();
}

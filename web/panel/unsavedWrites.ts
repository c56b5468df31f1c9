// Start-up step: what the note windows of the last run could not write
// before it ended (the host kept it) goes into notes.db before the notes are
// loaded, and the panel says so once. Entries that cannot be read change
// nothing and stay in the host's file for the user; so do entries that
// cannot be written now, for the next start.
import { execBatch } from '../shared/db';
import { forgetUnsavedWrites, readUnsavedWrites } from '../shared/host';
import { translate } from '../shared/i18n';
import { readUnsavedNoteWrites, unsavedWriteStatements } from '../shared/unsavedNoteWrites';
import { showMessage } from './showMessage';

/** Writes the last run's unsaved writes; answers whether any note took one. */
export async function writeUnsavedWrites(): Promise<boolean> {
  try {
    const entries = await readUnsavedWrites();
    if (entries.length === 0) return false;
    const writes = readUnsavedNoteWrites(entries);
    if ('unreadable' in writes) {
      console.error(`[unsavedWrites] 无法读取未保存的内容，文件保持不变: ${writes.unreadable}`);
      return false;
    }
    const written = await execBatch(unsavedWriteStatements(writes));
    await forgetUnsavedWrites(entries.length);
    return written > 0;
  } catch (e) {
    console.error('[unsavedWrites] 写入上次未保存的内容失败:', e);
    return false;
  }
}

/** Says once that the last run's unsaved text is in the notes, when the panel has the user's attention. */
export function tellUnsavedWritesWritten(): void {
  showMessage(translate('alert.unsavedWritesWritten'));
}

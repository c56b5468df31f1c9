import { useEffect } from 'preact/hooks';
import { currentWindow, type PhysicalPosition } from '../shared/host';
import { getScaleFactor, physicalToLogical } from '../shared/placement';
import type { NoteRecord } from '../shared/types';
import type { NoteSaver } from './noteSaver';
import { subscriptionSet } from './subscriptions';

/**
 * Saves where the window is moved and how it is resized, in logical pixels,
 * and where it was put before this page listened: a window manager places a
 * window as it maps it, and the host brings a window saved off every monitor
 * onto one. `saved` is the note as notes.db holds it, when known.
 */
export function useWindowGeometry(saver: NoteSaver, saved: () => NoteRecord | null): void {
  useEffect(() => {
    const held = subscriptionSet();
    void getScaleFactor().then(async (factor) => {
      if (!held.alive()) return;
      const win = currentWindow();
      const moves = win.onMoved((e) => {
        if (held.alive()) saver.move(physicalToLogical(e.payload.x, factor), physicalToLogical(e.payload.y, factor));
      });
      held.keep(moves);
      held.keep(win.onResized((e) => {
        if (held.alive()) saver.resize(physicalToLogical(e.payload.width, factor), physicalToLogical(e.payload.height, factor));
      }));
      // Asked once the moves are heard, so that no move falls between the two.
      let at: PhysicalPosition | null;
      try {
        await moves;
        at = await win.outerPosition();
      } catch {
        return; // the moves from now on are saved all the same
      }
      const note = saved();
      if (!held.alive() || !at || !note) return;
      const x = physicalToLogical(at.x, factor), y = physicalToLogical(at.y, factor);
      if (Math.round(note.pos_x) !== x || Math.round(note.pos_y) !== y) saver.move(x, y);
    });
    return () => held.release();
  }, []);
}

import { useEffect } from 'preact/hooks';
import { currentWindow } from '../shared/host';
import { getScaleFactor, physicalToLogical } from '../shared/placement';
import type { NoteSaver } from './noteSaver';
import { subscriptionSet } from './subscriptions';

/** Saves where the window is moved and how it is resized, in logical pixels. */
export function useWindowGeometry(saver: NoteSaver): void {
  useEffect(() => {
    const held = subscriptionSet();
    void getScaleFactor().then((factor) => {
      if (!held.alive()) return;
      const win = currentWindow();
      held.keep(win.onMoved((e) => {
        if (held.alive()) saver.move(physicalToLogical(e.payload.x, factor), physicalToLogical(e.payload.y, factor));
      }));
      held.keep(win.onResized((e) => {
        if (held.alive()) saver.resize(physicalToLogical(e.payload.width, factor), physicalToLogical(e.payload.height, factor));
      }));
    });
    return () => held.release();
  }, []);
}

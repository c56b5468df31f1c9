import { useEffect } from 'preact/hooks';
import { currentWindow } from '../shared/host';
import { getScaleFactor, physicalToLogical } from '../shared/placement';
import type { NoteSaver } from './noteSaver';
import { Subscriptions } from './subscriptions';

/** Saves where the window is moved and how it is resized, in logical pixels. */
export function useWindowGeometry(id: number | null, saver: NoteSaver): void {
  useEffect(() => {
    if (id === null) return;
    const subscriptions = new Subscriptions();
    void getScaleFactor().then((factor) => {
      if (!subscriptions.alive) return;
      const win = currentWindow();
      subscriptions.keep(win.onMoved((e) => {
        if (subscriptions.alive) saver.move(physicalToLogical(e.payload.x, factor), physicalToLogical(e.payload.y, factor));
      }));
      subscriptions.keep(win.onResized((e) => {
        if (subscriptions.alive) saver.resize(physicalToLogical(e.payload.width, factor), physicalToLogical(e.payload.height, factor));
      }));
    });
    return () => subscriptions.release();
  }, []);
}

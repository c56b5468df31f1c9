// Subscribes a component to an external store and returns the store's
// current snapshot, redrawing when it changes: React's useSyncExternalStore
// on Preact's own hooks. preact/compat has the same hook, but loading compat
// also patches every element Preact makes, and a note window has no other
// use for it.
import { useEffect, useLayoutEffect, useState } from 'preact/hooks';

interface Watched<T> {
  value: T;
  read: () => T;
}

function changed<T>(watched: Watched<T>): boolean {
  try {
    return !Object.is(watched.value, watched.read());
  } catch {
    return true;
  }
}

export function useStoreSnapshot<T>(subscribe: (onChange: () => void) => () => void, read: () => T): T {
  const value = read();
  const [{ watched }, redraw] = useState<{ watched: Watched<T> }>({ watched: { value, read } });

  // Kept up to date before the browser paints; a change between the read
  // above and this point redraws at once.
  useLayoutEffect(() => {
    watched.value = value;
    watched.read = read;
    if (changed(watched)) redraw({ watched });
  }, [subscribe, value, read]);

  useEffect(() => {
    if (changed(watched)) redraw({ watched });
    return subscribe(() => {
      if (changed(watched)) redraw({ watched });
    });
  }, [subscribe]);

  return value;
}

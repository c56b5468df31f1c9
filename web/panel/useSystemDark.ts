// The system's colour scheme, followed live.
import { useEffect, useState } from 'preact/hooks';

const DARK_QUERY = '(prefers-color-scheme: dark)';

function query(): MediaQueryList | null {
  return typeof window.matchMedia === 'function' ? window.matchMedia(DARK_QUERY) : null;
}

export function useSystemDark(): boolean {
  const [dark, setDark] = useState(() => query()?.matches === true);
  useEffect(() => {
    const list = query();
    if (!list) return undefined;
    const onChange = (event: MediaQueryListEvent) => setDark(event.matches);
    list.addEventListener('change', onChange);
    return () => list.removeEventListener('change', onChange);
  }, []);
  return dark;
}

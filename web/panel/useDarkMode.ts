// The class `dark` on the root element: the chosen mode, or the system's
// colour scheme, followed live, while no mode is chosen.
import { useEffect } from 'preact/hooks';
import { useSettingsStore } from '../shared/settingsStore';

const DARK_QUERY = '(prefers-color-scheme: dark)';

function applyDark(dark: boolean): void {
  document.documentElement.classList.toggle('dark', dark);
}

export function useDarkMode(): void {
  const darkMode = useSettingsStore((state) => state.settings.darkMode);

  useEffect(() => {
    applyDark(useSettingsStore.getState().getEffectiveDarkMode());
    if (darkMode !== null || typeof window.matchMedia !== 'function') return undefined;
    const query = window.matchMedia(DARK_QUERY);
    const onChange = (event: MediaQueryListEvent) => applyDark(event.matches);
    query.addEventListener('change', onChange);
    return () => query.removeEventListener('change', onChange);
  }, [darkMode]);
}

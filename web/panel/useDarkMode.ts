// The class `dark` on the root element: the chosen mode, or the system's
// colour scheme, followed live, while no mode is chosen. What the host's
// toolkit draws for the panel (drop-down lists, dialogs) takes the same mode.
import { useEffect } from 'preact/hooks';
import { setAppTheme } from '../shared/host';
import { useSettingsStore } from '../shared/settingsStore';

const DARK_QUERY = '(prefers-color-scheme: dark)';

function applyDark(dark: boolean): void {
  document.documentElement.classList.toggle('dark', dark);
}

/** The toolkit's mode for a chosen page mode; none follows the desktop, as the page then does. */
export function toolkitTheme(darkMode: boolean | null): 'dark' | 'light' | null {
  if (darkMode === null) return null;
  return darkMode ? 'dark' : 'light';
}

export function useDarkMode(): void {
  const darkMode = useSettingsStore((state) => state.settings.darkMode);

  useEffect(() => {
    void setAppTheme(toolkitTheme(darkMode)).catch(() => undefined);
    applyDark(useSettingsStore.getState().getEffectiveDarkMode());
    if (darkMode !== null || typeof window.matchMedia !== 'function') return undefined;
    const query = window.matchMedia(DARK_QUERY);
    const onChange = (event: MediaQueryListEvent) => applyDark(event.matches);
    query.addEventListener('change', onChange);
    return () => query.removeEventListener('change', onChange);
  }, [darkMode]);
}

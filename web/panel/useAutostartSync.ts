// Brings the autoStart setting in line with the autostart entry, once.
import { useEffect } from 'preact/hooks';
import { invoke } from '../shared/host';
import { useSettingsStore } from '../shared/settingsStore';

export function useAutostartSync(): void {
  useEffect(() => {
    invoke<boolean>('is_autostart_enabled')
      .then((enabled) => {
        if (typeof enabled !== 'boolean') return;
        const { settings, updateSettings } = useSettingsStore.getState();
        if (enabled !== settings.autoStart) updateSettings({ autoStart: enabled });
      })
      .catch(() => undefined);
  }, []);
}

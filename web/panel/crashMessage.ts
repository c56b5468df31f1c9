// The host's message for when the pages cannot be brought back after their
// web processes ended too often. No page is left to translate it then, so the
// panel hands the host its text in the chosen language at start and again
// whenever the language changes.
import { invoke } from '../shared/host';
import { lookup } from '../shared/i18n';
import { useSettingsStore } from '../shared/settingsStore';

export function followCrashMessageLanguage(): () => void {
  let sent: string | null = null;
  const send = () => {
    const { language } = useSettingsStore.getState().settings;
    if (language === sent) return;
    sent = language;
    invoke('plugin:app|set_crash_message', {
      message: lookup(language, 'alert.pagesStopped'),
      okButtonLabel: lookup(language, 'dialog.ok'),
    }).catch(() => {
      // Said again on the next change of the settings.
      if (sent === language) sent = null;
    });
  };
  send();
  return useSettingsStore.subscribe(send);
}

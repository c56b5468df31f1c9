// Keeps the tray menu and tooltip in the interface language, after every render.
import { useEffect } from 'preact/hooks';
import { invoke } from '../shared/host';
import { useTranslation } from '../shared/i18n';

export function useTrayTexts(): void {
  const { t } = useTranslation();
  useEffect(() => {
    invoke('update_tray_menu', {
      panelText: t('tray.panel'),
      newText: t('tray.newNote'),
      quitText: t('tray.quit'),
      tooltip: t('tray.tooltip'),
    }).catch(() => undefined);
  });
}

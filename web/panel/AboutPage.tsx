import { RefreshCw } from 'lucide-preact';
import { useTranslation } from '../shared/i18n';
import { showMessage } from './showMessage';
import { useAppVersion } from './useAppVersion';

/** The about tab: icon, name, version and the application's texts. */
export function AboutPage() {
  const { t } = useTranslation();
  const version = useAppVersion();
  return (
    <div class="about-page">
      <div class="about-icon">
        <img src="/image/icon-source.png" alt="Varu Notes" width={96} height={96} />
      </div>
      <h2>{t('about.appName')}</h2>
      <p class="about-ver">Varu Notes v{version || '…'}</p>
      <p class="about-desc">{t('about.tagline')}</p>
      <p class="about-motto">{t('about.motto')}</p>
      <button type="button" class="settings-action-btn" style={{ marginTop: '16px' }}
        onClick={() => showMessage(t('about.checkUpdatePlaceholder'))}>
        <RefreshCw size={14} style={{ marginRight: '4px' }} />{t('about.checkUpdate')}
      </button>
      <div class="about-footer">{t('about.copyright')}</div>
    </div>
  );
}

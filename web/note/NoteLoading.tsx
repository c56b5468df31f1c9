import { useTranslation } from '../shared/i18n';

const LOADING_STYLE = {
  width: '100%',
  height: '100%',
  display: 'flex',
  alignItems: 'center',
  justifyContent: 'center',
  fontSize: '13px',
  color: 'rgba(0,0,0,0.2)',
  background: 'transparent',
};

/** What the window shows until its note is read. */
export function NoteLoading() {
  const { t } = useTranslation();
  return <div class="note-loading" style={LOADING_STYLE}>{t('note.loading')}</div>;
}

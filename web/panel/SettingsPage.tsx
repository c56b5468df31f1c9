// The settings tab: thirteen cards, each editing one setting or running one
// application action, and the reset.
import {
  Download, Eye, FolderOpen, Globe, LoaderCircle, Minimize2, Monitor, Moon, PartyPopper, Pencil, Power,
  RotateCcw, Save, Settings, Trash2, Type, Upload,
} from 'lucide-preact';
import { useState } from 'preact/hooks';
import { RepeatedIdError } from '../shared/backup';
import { failureText } from '../shared/dbFailure';
import { invoke } from '../shared/host';
import { LANGUAGES, useTranslation } from '../shared/i18n';
import { useNoteStore } from '../shared/noteStore';
import { useSettingsStore } from '../shared/settingsStore';
import { askConfirm } from './confirm';
import { SettingsCard } from './SettingsCard';
import {
  OPACITY_MAX, OPACITY_MIN, OPACITY_PRESETS, PLACEHOLDER_MAX_LENGTH, RETENTION_DAYS, SHORTCUT_NAME,
  appearanceChoice, appearanceLabelKey, darkModeOf, isPresetActive, limitPlaceholder, opacityFromSlider,
  opacityPercent, presetLabel, retentionLabel,
} from './settingsRules';
import { SettingsToggle } from './SettingsToggle';
import { showMessage } from './showMessage';
import { useSystemDark } from './useSystemDark';

const ICON = 18;
const BUTTON_ICON_STYLE = { marginRight: '4px' };

export function SettingsPage() {
  const { t } = useTranslation();
  const settings = useSettingsStore((state) => state.settings);
  const { updateSettings, resetSettings } = useSettingsStore.getState();
  const systemDark = useSystemDark();
  const [creatingShortcut, setCreatingShortcut] = useState(false);

  const onOff = (value: boolean) => t(value ? 'settings.on' : 'settings.off');
  const effectiveDark = settings.darkMode ?? systemDark;
  const percent = opacityPercent(settings.noteOpacity);

  const setAutostart = async (enabled: boolean) => {
    try {
      await invoke('set_autostart', { enabled });
      useSettingsStore.getState().updateSettings({ autoStart: enabled });
    } catch (e) {
      console.error('set_autostart failed:', e);
    }
  };

  const createShortcut = async () => {
    setCreatingShortcut(true);
    try {
      await invoke('create_desktop_shortcut', { shortcutName: SHORTCUT_NAME });
      showMessage(t('settings.shortcutCreated'));
    } catch (e) {
      showMessage(`${t('settings.shortcutFailed')}\n${String(e)}`);
    } finally {
      setCreatingShortcut(false);
    }
  };

  const backup = async () => {
    try {
      await useNoteStore.getState().exportAllNotes();
    } catch (e) {
      console.error('备份失败:', e);
      showMessage(t('alert.exportFail', { cause: failureText(e) }));
    }
  };

  const restore = async (merge: boolean) => {
    try {
      const count = await useNoteStore.getState().importNotes(merge);
      if (count > 0) showMessage(t(merge ? 'alert.mergeSuccess' : 'alert.restoreSuccess', { count }));
    } catch (e) {
      console.error(merge ? '导入失败:' : '恢复失败:', e);
      showMessage(e instanceof RepeatedIdError ? t('alert.restoreRepeatedId', { id: e.id }) : t(merge ? 'alert.importFail' : 'alert.restoreFail'));
    }
  };

  // The reset keeps autoStart: it mirrors the autostart entry, which the reset leaves in place.
  const reset = async () => {
    if (!await askConfirm(t('settings.resetConfirm'))) return;
    const { autoStart } = useSettingsStore.getState().settings;
    resetSettings();
    if (autoStart) useSettingsStore.getState().updateSettings({ autoStart });
  };

  return (
    <div class="settings-page">
      <div class="settings-page-header">
        <h3>
          <Settings size={20} style={{ position: 'relative', top: '3px', marginRight: '6px' }} />
          {t('settings.title')}
        </h3>
        <p>{t('settings.subtitle')}</p>
      </div>

      <div class="settings-grid">
        <SettingsCard icon={<Power size={ICON} />} title={t('settings.autostart')} desc={t('settings.autostartDesc')}>
          <SettingsToggle checked={settings.autoStart} name={t('settings.autostart')} label={onOff(settings.autoStart)} onChange={(next) => void setAutostart(next)} />
        </SettingsCard>

        <SettingsCard icon={<Monitor size={ICON} />} title={t('settings.showPanelOnStart')} desc={t('settings.showPanelOnStartDesc')}>
          <SettingsToggle checked={settings.showPanelOnStart} name={t('settings.showPanelOnStart')} label={onOff(settings.showPanelOnStart)}
            onChange={(next) => updateSettings({ showPanelOnStart: next })} />
        </SettingsCard>

        <SettingsCard icon={<Minimize2 size={ICON} />} title={t('settings.minimizeToTray')} desc={t('settings.minimizeToTrayDesc')}>
          <SettingsToggle checked={settings.minimizeToTray} name={t('settings.minimizeToTray')} label={onOff(settings.minimizeToTray)}
            onChange={(next) => updateSettings({ minimizeToTray: next })} />
        </SettingsCard>

        <SettingsCard icon={<Moon size={ICON} />} title={t('settings.appearance')} desc={t('settings.appearanceDesc')}>
          {/* the card body's 12 px gap is the space below the switch */}
          <SettingsToggle checked={effectiveDark} name={t('settings.darkMode')}
            label={t(appearanceLabelKey(settings.darkMode, effectiveDark))}
            onChange={(next) => updateSettings({ darkMode: next })} />
          <div class="settings-control">
            <select value={appearanceChoice(settings.darkMode)} aria-label={t('settings.appearance')}
              onChange={(event) => updateSettings({ darkMode: darkModeOf(event.currentTarget.value) })}>
              <option value="light">{t('settings.lightMode')}</option>
              <option value="dark">{t('settings.darkMode')}</option>
              <option value="auto">{t('settings.followSystem')}</option>
            </select>
          </div>
        </SettingsCard>

        <SettingsCard icon={<Eye size={ICON} />} title={t('settings.opacity')} desc={t('settings.opacityDesc')}>
          <div class="settings-control settings-opacity">
            <div class="opacity-presets">
              {OPACITY_PRESETS.map((preset) => (
                <button type="button" key={preset.v}
                  class={isPresetActive(preset, settings.noteOpacity) ? 'opacity-preset-btn active' : 'opacity-preset-btn'}
                  onClick={() => updateSettings({ noteOpacity: preset.v })}>
                  {presetLabel(preset, t)}
                </button>
              ))}
            </div>
            <div class="opacity-slider-row">
              <input type="range" class="opacity-slider" aria-label={t('settings.opacity')} aria-valuetext={`${percent}%`} min={OPACITY_MIN} max={OPACITY_MAX} step={1} value={percent}
                onInput={(event) => updateSettings({ noteOpacity: opacityFromSlider(Number(event.currentTarget.value)) })} />
              <span class="opacity-value">{percent}%</span>
            </div>
          </div>
        </SettingsCard>

        <SettingsCard icon={<Pencil size={ICON} />} title={t('settings.placeholder')} desc={t('settings.placeholderDesc')}>
          <div class="settings-control">
            <input type="text" class="settings-input" aria-label={t('settings.placeholder')} value={settings.placeholder} maxLength={PLACEHOLDER_MAX_LENGTH}
              placeholder={t('settings.defaultPlaceholder')}
              onInput={(event) => {
                const text = limitPlaceholder(event.currentTarget.value);
                if (text !== event.currentTarget.value) event.currentTarget.value = text;
                updateSettings({ placeholder: text });
              }} />
          </div>
        </SettingsCard>

        <SettingsCard icon={<Type size={ICON} />} title={t('settings.wordCount')} desc={t('settings.wordCountDesc')}>
          <SettingsToggle checked={settings.showWordCount} name={t('settings.wordCount')} label={onOff(settings.showWordCount)}
            onChange={(next) => updateSettings({ showWordCount: next })} />
        </SettingsCard>

        <SettingsCard icon={<Trash2 size={ICON} />} title={t('settings.trashCleanup')} desc={t('settings.trashCleanupDesc')}>
          <div class="settings-control">
            <select value={String(settings.autoDeleteDays)} aria-label={t('settings.trashCleanup')}
              onChange={(event) => updateSettings({ autoDeleteDays: Number(event.currentTarget.value) })}>
              {RETENTION_DAYS.map((days) => (
                <option key={days} value={String(days)}>{retentionLabel(days, t)}</option>
              ))}
            </select>
          </div>
        </SettingsCard>

        <SettingsCard icon={<Monitor size={ICON} />} title={t('settings.desktopShortcut')} desc={t('settings.desktopShortcutDesc')}>
          <div class="settings-control">
            <button type="button" class="desktop-shortcut-btn" disabled={creatingShortcut} onClick={() => void createShortcut()}>
              {creatingShortcut ? (
                <>
                  <LoaderCircle size={14} class="spin" /> {t('settings.creating')}
                </>
              ) : (
                t('settings.createShortcut')
              )}
            </button>
          </div>
        </SettingsCard>

        <SettingsCard icon={<Globe size={ICON} />} title={t('settings.language')} desc={t('settings.languageDesc')}>
          <div class="settings-control">
            <select value={settings.language || 'zh-CN'} aria-label={t('settings.language')} onChange={(event) => updateSettings({ language: event.currentTarget.value })}>
              {LANGUAGES.map((language) => (
                <option key={language.value} value={language.value}>{language.label}</option>
              ))}
            </select>
          </div>
        </SettingsCard>

        <SettingsCard icon={<PartyPopper size={ICON} />} title={t('settings.celebration')} desc={t('settings.celebrationDesc')}>
          <SettingsToggle checked={settings.enableCelebration} name={t('settings.celebration')} label={onOff(settings.enableCelebration)}
            onChange={(next) => updateSettings({ enableCelebration: next })} />
        </SettingsCard>

        <SettingsCard icon={<Save size={ICON} />} title={t('settings.backup')} desc={t('settings.backupDesc')}>
          <div class="settings-control">
            <button type="button" class="settings-action-btn primary" onClick={() => void backup()}>
              <Upload size={14} style={BUTTON_ICON_STYLE} />{t('settings.exportBackup')}
            </button>
          </div>
        </SettingsCard>

        <SettingsCard icon={<FolderOpen size={ICON} />} title={t('settings.restore')} desc={t('settings.restoreDesc')}>
          <div class="settings-control settings-btn-group">
            <button type="button" class="settings-action-btn restore-overwrite" onClick={() => void restore(false)}>
              <Download size={14} style={BUTTON_ICON_STYLE} />{t('settings.overwriteRestore')}
            </button>
            <button type="button" class="settings-action-btn restore-merge" onClick={() => void restore(true)}>
              <Download size={14} style={BUTTON_ICON_STYLE} />{t('settings.mergeImport')}
            </button>
          </div>
        </SettingsCard>

        <div class="settings-footer">
          <button type="button" class="settings-reset-btn" onClick={() => void reset()}>
            <RotateCcw size={14} style={BUTTON_ICON_STYLE} />{t('settings.reset')}
          </button>
        </div>
      </div>
    </div>
  );
}

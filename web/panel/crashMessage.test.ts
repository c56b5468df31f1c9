import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installMemoryStorage } from '../test-support/memoryStorage';
import { loadPage, type Page } from '../test-support/page';
import { SqliteBridge } from '../test-support/sqliteBridge';

let bridge: SqliteBridge;
let page: Page;
let refuse: boolean;

beforeEach(async () => {
  installMemoryStorage();
  bridge = new SqliteBridge({ file: ':memory:' });
  refuse = false;
  bridge.on('plugin:app|set_crash_message', () => {
    if (refuse) throw new Error('refused');
    return null;
  });
  page = await loadPage(bridge);
  bridge.clearRecords();
});

afterEach(() => bridge.dispose());

const sent = () => bridge.calls.filter((call) => call.cmd === 'plugin:app|set_crash_message').map((call) => call.args);
const inLanguage = (language: string) => ({
  message: page.i18n.lookup(language, 'alert.pagesStopped'),
  okButtonLabel: page.i18n.lookup(language, 'dialog.ok'),
});

describe('the crash message handed to the host', () => {
  it('is in the chosen language at start and after each change of language, and only then', async () => {
    const { followCrashMessageLanguage } = await import('./crashMessage');
    const { updateSettings } = page.settings.useSettingsStore.getState();
    const stop = followCrashMessageLanguage();
    await bridge.settle();
    expect(sent()).toEqual([inLanguage('zh-CN')]);
    expect(sent()[0].message).toContain('3 次');

    // each change also comes back as this page's own broadcast
    for (const patch of [{ language: 'en' }, { darkMode: true, noteOpacity: 0.8 }, { language: 'zh-TW' }]) {
      updateSettings(patch);
      await bridge.settle();
    }
    // another page's change reaches this one through its broadcast
    await bridge.page('note-3').invoke('plugin:event|emit', {
      event: 'settings-changed', payload: { ...page.settings.useSettingsStore.getState().settings, language: 'en' },
    });
    await bridge.settle();
    expect(sent()).toEqual([inLanguage('zh-CN'), inLanguage('en'), inLanguage('zh-TW'), inLanguage('en')]);
    expect(sent()[1]).toEqual({
      message: 'The windows of Varu Notes stopped unexpectedly 3 times within a minute, so Varu Notes ends now. '
        + 'The saved notes are kept; start Varu Notes again to go on.',
      okButtonLabel: 'OK',
    });

    stop();
    updateSettings({ language: 'zh-CN' });
    await bridge.settle();
    expect(sent()).toHaveLength(4);
  });

  it('is handed over again at the next change of the settings when the host refused it', async () => {
    const { followCrashMessageLanguage } = await import('./crashMessage');
    const { updateSettings } = page.settings.useSettingsStore.getState();
    refuse = true;
    followCrashMessageLanguage();
    await bridge.settle();
    refuse = false;
    updateSettings({ darkMode: true });
    await bridge.settle();
    expect(sent()).toEqual([inLanguage('zh-CN'), inLanguage('zh-CN')]);
  });

  it('falls back as every text does for a language without texts of its own', async () => {
    const { followCrashMessageLanguage } = await import('./crashMessage');
    page.settings.useSettingsStore.getState().updateSettings({ language: 'ja' });
    followCrashMessageLanguage();
    await bridge.settle();
    expect(sent()).toEqual([inLanguage('zh-CN')]);
  });
});

// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installMemoryStorage } from '../test-support/memoryStorage';
import { loadPage, type Page } from '../test-support/page';
import { SqliteBridge } from '../test-support/sqliteBridge';

let bridge: SqliteBridge;
let page: Page;

async function settle() {
  for (let i = 0; i < 5; i++) {
    await act(async () => {
      await bridge.settle();
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
  }
}

const settings = () => page.settings.useSettingsStore.getState().settings;
const q = (css: string) => document.querySelector(css) as HTMLInputElement | null;
const qa = (css: string) => Array.from(document.querySelectorAll(css)) as HTMLElement[];
const toggles = () => qa('.theme-toggle input') as HTMLInputElement[];

beforeEach(async () => {
  installMemoryStorage();
  bridge = new SqliteBridge();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  page = await loadPage(bridge);
  const { SettingsPage } = await import('./SettingsPage');
  render(<SettingsPage />);
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  bridge.dispose();
});

describe('the settings page', () => {
  it('shows the thirteen cards in order, then the reset', () => {
    expect(qa('.settings-card')).toHaveLength(13);
    expect(q('.settings-grid > .settings-footer .settings-reset-btn')).not.toBeNull();
  });

  it('the slider at 55 stores 0.55 and lights no preset; the 90% preset moves the slider to 90', async () => {
    const slider = q('.opacity-slider')!;
    slider.value = '55';
    fireEvent.input(slider);
    await settle();
    expect(settings().noteOpacity).toBe(0.55);
    expect(qa('.opacity-preset-btn.active')).toHaveLength(0);
    expect(q('.opacity-value')!.textContent).toBe('55%');
    fireEvent.click(qa('.opacity-preset-btn')[1]);
    await settle();
    expect(settings().noteOpacity).toBe(0.9);
    expect(q('.opacity-slider')!.value).toBe('90');
    expect(qa('.opacity-preset-btn.active').map((b) => b.textContent)).toEqual(['90%']);
  });

  it('the placeholder field takes at most 20 units', async () => {
    const input = q('.settings-input')!;
    expect(input.maxLength).toBe(20);
    input.value = 'x'.repeat(25);
    fireEvent.input(input);
    await settle();
    expect(settings().placeholder).toBe('x'.repeat(20));
  });

  it('offers the retention days with their labels and stores the choice as a number', async () => {
    const select = qa('.settings-card')[7].querySelector('select')!;
    expect(Array.from(select.options, (o) => o.textContent)).toEqual(['1 天', '3 天', '7 天', '14 天', '30 天', '60 天', '90 天']);
    select.value = '14';
    fireEvent.change(select);
    await settle();
    expect(settings().autoDeleteDays).toBe(14);
  });

  it('turns autostart on only after the entry was written; a failure leaves the switch off', async () => {
    bridge.on('set_autostart', () => {
      throw new Error('read-only home');
    });
    fireEvent.click(toggles()[0]);
    await settle();
    expect(settings().autoStart).toBe(false);
    expect(toggles()[0].checked).toBe(false);

    bridge.on('set_autostart', () => null);
    fireEvent.click(toggles()[0]);
    await settle();
    expect(bridge.calls.filter((c) => c.cmd === 'set_autostart').map((c) => c.args)).toEqual([{ enabled: true }, { enabled: true }]);
    expect(settings().autoStart).toBe(true);
    expect(toggles()[0].checked).toBe(true);
  });

  it('the reset asks first, then restores the defaults, the language included, but keeps autoStart', async () => {
    page.settings.useSettingsStore.getState().updateSettings({ autoStart: true, language: 'en', autoDeleteDays: 3, openNoteIds: [4] });
    await settle();
    let answer = false;
    bridge.on('plugin:dialog|confirm', () => answer);
    fireEvent.click(q('.settings-reset-btn')!);
    await settle();
    expect(bridge.calls.filter((c) => c.cmd === 'plugin:dialog|confirm').map((c) => c.args)).toEqual([
      { message: page.i18n.lookup('en', 'settings.resetConfirm'), okButtonLabel: 'OK', cancelButtonLabel: 'Cancel' },
    ]);
    expect(settings().language).toBe('en');
    answer = true;
    fireEvent.click(q('.settings-reset-btn')!);
    await settle();
    expect(settings()).toMatchObject({ autoStart: true, language: 'zh-CN', autoDeleteDays: 30, openNoteIds: [] });
  });

  it('shows the shortcut result as a message and the restore count, or the failure', async () => {
    bridge.on('create_desktop_shortcut', () => {
      throw new Error('no desktop folder');
    });
    bridge.on('plugin:dialog|message', () => null);
    fireEvent.click(q('.desktop-shortcut-btn')!);
    await settle();
    bridge.importAnswers.push('not json');
    fireEvent.click(q('.restore-merge')!);
    await settle();
    bridge.importAnswers.push(JSON.stringify({ notes: [{ id: 4 }, { id: 12 }, { id: 4 }] }));
    fireEvent.click(q('.restore-overwrite')!);
    await settle();
    const messages = bridge.calls.filter((c) => c.cmd === 'plugin:dialog|message').map((c) => c.args.message);
    expect(messages).toEqual([
      `${page.i18n.translate('settings.shortcutFailed')}\nno desktop folder`,
      page.i18n.translate('alert.importFail'),
      page.i18n.translate('alert.restoreRepeatedId', { id: 4 }),
    ]);
    expect(bridge.calls.filter((c) => c.cmd === 'create_desktop_shortcut')[0].args).toEqual({ shortcutName: '瓦鲁便签' });
    expect((q('.desktop-shortcut-btn') as unknown as HTMLButtonElement).disabled).toBe(false);
  });

  it('says why a backup failed; a finished or cancelled one says nothing', async () => {
    await page.db.setupSchema();
    bridge.on('plugin:dialog|message', () => null);
    const shown = () => bridge.calls.filter((c) => c.cmd === 'plugin:dialog|message').map((c) => c.args.message);
    fireEvent.click(q('.settings-action-btn.primary')!);
    await settle();
    expect(bridge.exportedBackups).toHaveLength(1);
    expect(shown()).toEqual([]);
    bridge.on('export_all_notes', () => {
      throw 'No space left on device (os error 28)';
    });
    fireEvent.click(q('.settings-action-btn.primary')!);
    await settle();
    expect(shown()).toEqual([page.i18n.translate('alert.exportFail', { cause: 'No space left on device (os error 28)' })]);
  });
});

// The settings and about tabs driven as a user would; the outcome read back
// from local storage, the autostart entry and launcher files, note windows,
// the tray on a private session bus, backup files and notes.db.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { Key } from 'selenium-webdriver';
import { IDENTIFIER } from './support.mjs';
import { startTrayBus } from './traySupport.mjs';
import {
  $, $$, By, answerConfirm, answerFileDialog, click, homeWithNotes, noteHandleCount, openTab, sleep, storedSettings,
  panelXWindow, text, texts, until_, waitFor, waitForMessage, dismissMessage,
  withApp,
} from './panelSupport.mjs';

async function openSettings(app) {
  await openTab(app, 1);
  await until_(async () => (await $$(app, '.settings-card')).length === 13, 'the thirteen cards');
}

/** The switches in page order: autostart, panel on start, minimise, appearance, word count, celebration. */
const toggle = async (app, index) => (await $$(app, '.theme-toggle'))[index];

async function settingBecomes(app, key, value) {
  return until_(async () => {
    const stored = await storedSettings(app);
    return stored && JSON.stringify(stored[key]) === JSON.stringify(value);
  }, `${key} = ${JSON.stringify(value)}`);
}

/** Picks an option of the drop-down in the card at `cardIndex`. */
async function choose(app, cardIndex, value) {
  const card = (await $$(app, '.settings-card'))[cardIndex];
  await (await card.findElement(By.css(`select option[value="${value}"]`))).click();
}

const zh = (key, params) => text('zh-CN', key, params);

describe('the settings tab', () => {
  test('the switches, retention, placeholder and opacity controls store their settings', async () => {
    await withApp({ home: homeWithNotes([{ content: '' }]) }, async (app) => {
      await openSettings(app);
      const autostartFile = join(app.home, '.config', 'autostart', `${IDENTIFIER}.desktop`);
      assert.equal(existsSync(autostartFile), false);
      await (await toggle(app, 0)).click();
      await settingBecomes(app, 'autoStart', true);
      assert.match(readFileSync(autostartFile, 'utf8'), /--autostart/);
      assert.match(readFileSync(autostartFile, 'utf8'), new RegExp(`^Icon=${IDENTIFIER}$`, 'm'));
      await (await toggle(app, 0)).click();
      await settingBecomes(app, 'autoStart', false);
      assert.equal(existsSync(autostartFile), false);

      for (const [index, key, from] of [[1, 'showPanelOnStart', false], [2, 'minimizeToTray', true], [4, 'showWordCount', false], [5, 'enableCelebration', true]]) {
        assert.equal((await storedSettings(app))?.[key] ?? from, from);
        await (await toggle(app, index)).click();
        await settingBecomes(app, key, !from);
        const label = await (await toggle(app, index)).findElement(By.css('.theme-toggle-label')).getText();
        assert.equal(label, await zh(!from ? 'settings.on' : 'settings.off'));
      }

      const retention = await texts(app, '.settings-card:nth-child(8) select option');
      assert.deepEqual(retention, ['1 天', '3 天', '7 天', '14 天', '30 天', '60 天', '90 天']);
      await choose(app, 7, '7');
      await settingBecomes(app, 'autoDeleteDays', 7);

      const placeholder = await $(app, '.settings-input');
      await placeholder.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
      await settingBecomes(app, 'placeholder', '');
      await placeholder.sendKeys('abcdefghijklmnopqrstuvwxyz');
      await settingBecomes(app, 'placeholder', 'abcdefghijklmnopqrst');
      await placeholder.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
      await settingBecomes(app, 'placeholder', '');

      const presets = await $$(app, '.opacity-preset-btn');
      await presets[2].click();
      await settingBecomes(app, 'noteOpacity', 0.8);
      assert.deepEqual(await texts(app, '.opacity-preset-btn.active'), ['80%']);
      assert.deepEqual(await texts(app, '.opacity-value'), ['80%']);
      const slider = await $(app, '.opacity-slider');
      await slider.sendKeys(Key.HOME);
      await settingBecomes(app, 'noteOpacity', 0.3);
      assert.deepEqual(await texts(app, '.opacity-preset-btn.active'), []);

      // an emptied placeholder makes the list show the default one
      await openTab(app, 0);
      await until_(async () => (await texts(app, '.empty-note-hint'))[0] === (await zh('settings.defaultPlaceholder')), 'the default placeholder');
    });
  });

  test('the language changes every text, the tray menu and its tooltip', async () => {
    const tray = await startTrayBus();
    try {
      await withApp({ home: homeWithNotes([{ content: 'x' }]), env: { DBUS_SESSION_BUS_ADDRESS: tray.address } }, async (app) => {
        const item = await tray.connect();
        await until_(async () => (await item.entries()).map((e) => e.label).join() === '打开管理面板,新建便签,退出', 'the Chinese tray');
        assert.equal(await item.tooltip(), '瓦鲁便签');
        await openSettings(app);
        await choose(app, 9, 'en');
        await settingBecomes(app, 'language', 'en');
        const englishTabs = [];
        for (const id of ['notes', 'settings', 'trash', 'about']) englishTabs.push(await text('en', `tab.${id}`));
        await until_(async () => (await texts(app, '.tab-btn')).join() === englishTabs.join(), 'English tabs');
        assert.equal((await texts(app, '.settings-page-header h3'))[0], await text('en', 'settings.title'));
        assert.equal((await texts(app, '.settings-card-title'))[0], await text('en', 'settings.autostart'));
        await until_(async () => (await item.entries()).map((e) => e.label).join() === 'Open Panel,New Note,Quit', 'the English tray');
        assert.equal(await item.tooltip(), await text('en', 'tray.tooltip'));

        await choose(app, 9, 'zh-TW');
        await until_(async () => (await item.tooltip()) === (await text('zh-TW', 'tray.tooltip')), 'the traditional tray');
        assert.equal((await item.entries())[0].label, await text('zh-TW', 'tray.panel'));
        assert.equal((await texts(app, '.tab-btn'))[0], await text('zh-TW', 'tab.notes'));
      });
    } finally {
      tray.stop();
    }
  });

  test('dark mode sets the dark class and the dark colours; light and auto take them away', async () => {
    await withApp({ home: homeWithNotes([{ content: 'x' }]) }, async (app) => {
      const look = () => app.driver.executeScript(`return [document.documentElement.classList.contains('dark'),
        getComputedStyle(document.body).backgroundColor, getComputedStyle(document.querySelector('.settings-card')).backgroundColor]`);
      await openSettings(app);
      assert.deepEqual(await look(), [false, 'rgb(250, 247, 242)', 'rgb(255, 255, 255)']);
      await choose(app, 3, 'dark');
      await settingBecomes(app, 'darkMode', true);
      await until_(async () => (await look())[0], 'the dark class');
      assert.deepEqual(await look(), [true, 'rgb(30, 26, 20)', 'rgb(42, 37, 28)']);
      assert.equal((await texts(app, '.theme-toggle-label'))[3], await zh('settings.darkMode'));

      await (await toggle(app, 3)).click();
      await settingBecomes(app, 'darkMode', false);
      await until_(async () => !(await look())[0], 'light again');
      await choose(app, 3, 'auto');
      await settingBecomes(app, 'darkMode', null);
      assert.equal((await texts(app, '.theme-toggle-label'))[3], await zh('settings.lightModeSystem'));
      assert.equal((await look())[0], false);
    });
  });

  test('opacity reaches an open note window; with minimise-to-tray off, Escape closes that window', async () => {
    await withApp({ home: homeWithNotes([{ content: 'see through', bg_color: '#fef08a' }]) }, async (app) => {
      await click(app, '.note-item');
      await until_(async () => (await noteHandleCount(app)) === 1, 'the note window');
      await app.switchToPanel();
      await openSettings(app);
      await (await $$(app, '.opacity-preset-btn'))[5].click();
      await settingBecomes(app, 'noteOpacity', 0.5);
      await (await toggle(app, 2)).click();
      await settingBecomes(app, 'minimizeToTray', false);

      await app.switchToNote(1);
      await until_(async () => /rgba\(254, ?240, ?138, ?0\.5\)/.test(
        await app.driver.executeScript(`return document.querySelector('.note-card')?.style.background ?? ''`)), 'the card at 50 %');
      const windowsBefore = (await app.windows()).length;
      const body = await waitFor(app, 'textarea.note-body');
      // the window goes away while the driver still answers the key press
      await body.sendKeys(Key.ESCAPE).catch((e) => assert.equal(e.name, 'NoSuchWindowError'));
      await until_(async () => (await app.windows()).length === windowsBefore - 1, 'the X window gone');
      await app.switchToPanel();
      await until_(async () => (await noteHandleCount(app)) === 0, 'the window handle gone');
      await until_(async () => !(await storedSettings(app)).openNoteIds.includes(1), 'out of the open-note list');
      assert.equal(app.notes()[0].is_delete, 0);
    });
  });

  test('the shortcut card writes the launcher and says so', async () => {
    await withApp({ home: homeWithNotes([{ content: 'x' }]) }, async (app) => {
      await openSettings(app);
      await click(app, '.desktop-shortcut-btn');
      const launcher = join(app.home, 'Desktop', '瓦鲁便签.desktop');
      await until_(() => existsSync(launcher), 'the launcher');
      assert.ok(statSync(launcher).mode & 0o100, 'the launcher is executable');
      // named by the program's icon, which is in the user's icon theme
      assert.match(readFileSync(launcher, 'utf8'), new RegExp(`^Icon=${IDENTIFIER}$`, 'm'));
      for (const size of [16, 48, 256]) {
        assert.ok(existsSync(join(app.home, '.local', 'share', 'icons', 'hicolor', `${size}x${size}`, 'apps', `${IDENTIFIER}.png`)), `${size} px`);
      }
      await dismissMessage(app, await zh('settings.shortcutCreated'));
      await until_(async () => (await $(app, '.desktop-shortcut-btn')).isEnabled(), 'the button usable again');
    });
  });

  test('backup writes a file through the save dialog; overwrite and merge restore read it back', async () => {
    const home = homeWithNotes([
      { content: 'alpha', bg_color: '#fda4af' },
      { content: 'beta', is_delete: 1 },
    ]);
    await withApp({ home }, async (app) => {
      await openSettings(app);
      const file = join(app.home, 'my-backup.json');
      await click(app, '.settings-action-btn.primary');
      await answerFileDialog(app, '备份便签数据', file, { save: true });
      await until_(() => existsSync(file) && readFileSync(file, 'utf8').includes('"beta"'), 'the backup file');
      const backup = JSON.parse(readFileSync(file, 'utf8'));
      assert.equal(backup.version, 1);
      assert.deepEqual(backup.notes.map((n) => [n.id, n.content, n.is_delete]), [[1, 'alpha', 0], [2, 'beta', 1]]);
      assert.ok(readFileSync(file, 'utf8').startsWith('{\n  "version": 1,'));

      // a note added after the backup goes away with the overwrite restore
      await openTab(app, 0);
      await click(app, '.new-btn');
      await until_(() => app.notes().length === 3, 'a third note');
      await app.switchToPanel();
      await openSettings(app);
      // The new note's window has the keyboard; the user turns back to the panel.
      await app.x('windowactivate', '--sync', (await panelXWindow(app)).id);
      await click(app, '.restore-overwrite');
      await answerFileDialog(app, '恢复便签数据', file, { save: false });
      await until_(() => app.notes().length === 2, 'the backup\'s rows only');
      assert.deepEqual(app.notes().map((n) => [n.id, n.content, n.bg_color, n.is_delete]), [[1, 'alpha', '#fda4af', 0], [2, 'beta', '#fef08a', 1]]);
      await dismissMessage(app, await zh('alert.restoreSuccess', { count: 2 }));

      // a merge of the backup with alpha edited later updates alpha alone
      const edited = join(app.home, 'edited-backup.json');
      const notes = backup.notes.map((n) => (n.content === 'alpha' ? { ...n, content: 'alpha, later', update_time: n.update_time + 1 } : n));
      writeFileSync(edited, JSON.stringify({ ...backup, notes }, null, 2));
      await sleep(300);
      await click(app, '.restore-merge');
      await answerFileDialog(app, '恢复便签数据', edited, { save: false });
      await dismissMessage(app, await zh('alert.mergeSuccess', { count: 1 }));
      assert.deepEqual(app.notes().map((n) => [n.id, n.content]), [[1, 'alpha, later'], [2, 'beta']]);
    });
  });

  test('the reset asks first, then brings back the defaults but keeps autostart as it is', async () => {
    await withApp({ home: homeWithNotes([{ content: 'x' }]) }, async (app) => {
      await openSettings(app);
      await (await toggle(app, 0)).click();
      await settingBecomes(app, 'autoStart', true);
      await choose(app, 9, 'en');
      await choose(app, 7, '3');
      await settingBecomes(app, 'autoDeleteDays', 3);

      await click(app, '.settings-reset-btn');
      await answerConfirm(app, false, await text('en', 'settings.resetConfirm'));
      assert.equal((await storedSettings(app)).language, 'en');
      await click(app, '.settings-reset-btn');
      await answerConfirm(app, true);
      await settingBecomes(app, 'language', 'zh-CN');
      const stored = await storedSettings(app);
      assert.equal(stored.autoDeleteDays, 30);
      assert.equal(stored.autoStart, true);
      assert.equal((await texts(app, '.theme-toggle-label'))[0], await zh('settings.on'));
      assert.ok(existsSync(join(app.home, '.config', 'autostart', `${IDENTIFIER}.desktop`)));
    });
  });
});

describe('the about tab', () => {
  test('shows the manifest\'s version; the update button only shows its message', async () => {
    await withApp({ home: homeWithNotes([{ content: 'x' }]) }, async (app) => {
      await openTab(app, 3);
      await until_(async () => (await texts(app, '.about-ver'))[0] === 'Varu Notes v0.1.0', 'the version');
      assert.equal((await $$(app, '.panel-header')).length, 0);
      const loaded = await app.driver.executeScript(`const i = document.querySelector('.about-icon img'); return [i.naturalWidth, i.width]`);
      assert.deepEqual(loaded, [1024, 96]);
      await click(app, '.about-page .settings-action-btn');
      await waitForMessage(app, await zh('about.checkUpdatePlaceholder'));
    });
  });
});

import { beforeEach, describe, expect, it } from 'vitest';
import { SqliteBridge } from '../test-support/sqliteBridge';
import { installMemoryStorage } from '../test-support/memoryStorage';
import { loadPage, type Page } from '../test-support/page';
import type { TextKey, TextParams } from './i18n';

let page: Page;

beforeEach(async () => {
  installMemoryStorage();
  page = await loadPage(new SqliteBridge({ file: ':memory:' }));
});

const useLanguage = (language: string) => page.settings.useSettingsStore.getState().updateSettings({ language });

const SHORTCUT_KEYS = [
  'settings.desktopShortcut', 'settings.desktopShortcutDesc', 'settings.createShortcut',
  'settings.creating', 'settings.shortcutCreated', 'settings.shortcutFailed',
];
const TW_ONLY_KEYS = ['ZhTW', 'Ja', 'Ru', 'Fr', 'Ar', 'Ko', 'De', 'Es', 'Pt'].map((k) => `settings.language${k}`);

describe('dictionaries', () => {
  it('hold the key sets of each language', () => {
    const { DICTIONARIES } = page.i18n;
    const keys = (code: string) => Object.keys(DICTIONARIES[code]);
    expect(keys('zh-CN')).toHaveLength(195);
    expect(keys('en')).toEqual(keys('zh-CN'));
    expect(keys('zh-TW')).toHaveLength(198);
    expect(new Set(keys('zh-TW'))).toEqual(
      new Set([...keys('zh-CN').filter((k) => !SHORTCUT_KEYS.includes(k)), ...TW_ONLY_KEYS]),
    );
    for (const code of ['ja', 'ru', 'fr', 'ar', 'ko', 'de', 'es', 'pt']) expect(keys(code)).toEqual([]);
    for (const code of ['zh-CN', 'zh-TW', 'en']) {
      for (const key of keys(code)) expect(DICTIONARIES[code][key], `${code} ${key}`).not.toBe('');
    }
  });

  it('give the zh-TW language keys the labels of LANGUAGES', () => {
    const { DICTIONARIES, LANGUAGES } = page.i18n;
    const labels = LANGUAGES.filter((l) => l.value !== 'zh-CN' && l.value !== 'en').map((l) => l.label);
    expect(TW_ONLY_KEYS.map((k) => DICTIONARIES['zh-TW'][k])).toEqual(labels);
  });
});

describe('lookup', () => {
  it.each([
    ['zh-TW', 'tray.newNote', '新增便簽'],
    ['zh-TW', 'settings.createShortcut', '创建快捷方式'], // not in zh-TW: Simplified Chinese
    ['ja', 'tray.newNote', '新建便签'], // an empty dictionary finds nothing
    ['xx', 'tray.quit', '退出'], // no dictionary at all
    ['en', 'no.suchKey', 'no.suchKey'],
    ['en', 'constructor', 'constructor'],
    ['__proto__', 'tab.notes', '便签'],
    // tooltips of the note window's title bar and checklist
    ['zh-CN', 'note.locked', '已锁定（点击解锁）'],
    ['zh-CN', 'note.unlocked', '未锁定（点击锁定）'],
    ['zh-CN', 'note.close', '关闭窗口 (Esc)'],
    ['zh-CN', 'todo.markUndone', '标记未完成'],
    ['zh-CN', 'todo.markDone', '标记完成'],
    ['zh-TW', 'note.close', '關閉視窗 (Esc)'],
    ['en', 'note.locked', 'Locked (Click to Unlock)'],
    // the buttons of the host's boxes
    ['zh-CN', 'dialog.ok', '确定'],
    ['zh-TW', 'dialog.cancel', '取消'],
    ['en', 'dialog.cancel', 'Cancel'],
  ])('%s %s -> %s', (language, key, expected) => {
    // A key from outside the typed set (stored data, a script) still falls back.
    useLanguage(language);
    expect(page.i18n.lookup(page.settings.useSettingsStore.getState().settings.language, key)).toBe(expected);
  });
});

describe('translate', () => {
  it('takes only the dictionary keys, and shows any other key as it is', () => {
    useLanguage('en');
    // @ts-expect-error a key outside the dictionary does not compile
    expect(page.i18n.translate('tab.note')).toBe('tab.note');
    expect(page.i18n.translate('tab.notes')).toBe('Notes');
  });
});

describe('placeholders', () => {
  it.each<[TextKey, TextParams, string]>([
    ['stats.total', { count: 3 }, '3 note(s)'],
    ['stats.total', undefined, '{count} note(s)'],
    ['stats.total', null, '{count} note(s)'],
    ['stats.total', { query: 'x' }, '{count} note(s)'],
    ['list.noMatchHint', { query: 'a$&b$1$$' }, 'No notes found for "a$&b$1$$". Try a different keyword?'],
    ['list.noMatchHint', { query: '{count}' }, 'No notes found for "{count}". Try a different keyword?'],
    ['list.noMatchHint', { count: 9, query: '{count}' }, 'No notes found for "{count}". Try a different keyword?'],
    ['trash.deleteInDays', { days: 2.5 }, '2.5 days until permanent deletion'],
  ])('%s with %o', (key, params, expected) => {
    useLanguage('en');
    expect(page.i18n.translate(key, params)).toBe(expected);
  });

  it('replaces only the first occurrence', () => {
    expect(page.i18n.interpolate('{count}/{count}', { count: 1 })).toBe('1/{count}');
  });
});

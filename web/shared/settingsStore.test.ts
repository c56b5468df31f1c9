import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SqliteBridge } from '../test-support/sqliteBridge';
import { installMemoryStorage, type MemoryStorage } from '../test-support/memoryStorage';
import { loadPage, type Page } from '../test-support/page';

const KEY = 'varu-notes-settings';
const DEFAULTS = {
  autoDeleteDays: 30,
  placeholder: '写点什么…',
  noteOpacity: 1,
  openNoteIds: [],
  darkMode: null,
  language: 'zh-CN',
  enableCelebration: true,
  autoStart: false,
  minimizeToTray: true,
  showWordCount: false,
  showPanelOnStart: false,
};

let bridge: SqliteBridge;
let storage: MemoryStorage;
let page: Page;

beforeEach(async () => {
  storage = installMemoryStorage();
  bridge = new SqliteBridge();
  page = await loadPage(bridge);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  bridge.dispose();
});

const state = (p: Page = page) => p.settings.useSettingsStore.getState();
const settingsBroadcasts = () => bridge.broadcasts.filter((b) => b.event === 'settings-changed');

async function metaValue(): Promise<string | undefined> {
  // The meta write is started, not awaited, behind a late module import.
  for (let i = 0; i < 3; i++) {
    await new Promise((resolve) => setTimeout(resolve, 0));
    await bridge.settle();
  }
  const db = bridge.open();
  const row = db.prepare("SELECT value FROM meta WHERE key = 'open_note_ids'").get() as { value: string } | undefined;
  db.close();
  return row?.value;
}

describe('loading the record', () => {
  it('starts with the defaults and writes nothing before the first change', () => {
    expect(state().settings).toEqual(DEFAULTS);
    expect(storage.length).toBe(0);
  });

  it.each([
    ['text that is no JSON', '{not json'],
    ['an empty entry', ''],
  ])('falls back to the defaults silently on %s, leaving the entry', async (_, text) => {
    storage.setItem(KEY, text);
    page = await loadPage(bridge);
    expect(state().settings).toEqual(DEFAULTS);
    expect(storage.getItem(KEY)).toBe(text);
  });

  it('fills keys an older entry lacks and keeps keys it does not know', async () => {
    storage.setItem(KEY, JSON.stringify({ future: { a: 1 }, language: 'en' }));
    page = await loadPage(bridge);
    expect(state().settings).toEqual({ ...DEFAULTS, language: 'en', future: { a: 1 } });
    state().updateSettings({ noteOpacity: 0.9 });
    expect(storage.getItem(KEY)).toBe(JSON.stringify({ ...DEFAULTS, noteOpacity: 0.9, language: 'en', future: { a: 1 } }));
  });
});

describe('changes across pages', () => {
  it('saves compact JSON, broadcasts the whole record and a second page takes it over', async () => {
    const other = await loadPage(bridge, 'note-4');
    state().updateSettings({ language: 'en', noteOpacity: 0.5 });
    const expected = { ...DEFAULTS, noteOpacity: 0.5, language: 'en' };
    expect(storage.getItem(KEY)).toBe(JSON.stringify(expected));
    await bridge.settle();
    expect(settingsBroadcasts().map((b) => b.payload)).toEqual([expected]);
    expect(state(other).settings).toEqual(expected);
    expect(state().settings).toEqual(expected);
  });

  it('a received record replaces the whole local one, without a further broadcast', async () => {
    const other = await loadPage(bridge, 'note-4');
    await other.host.emit('settings-changed', { language: 'zh-TW' });
    await bridge.settle();
    expect(state().settings).toEqual({ language: 'zh-TW' });
    expect(storage.getItem(KEY)).toBe('{"language":"zh-TW"}');
    expect(settingsBroadcasts()).toHaveLength(1);
  });

  it('a failed save stops the change before the store or the other pages see it', async () => {
    storage.failWrites = new Error('QuotaExceededError');
    expect(() => state().updateSettings({ language: 'en' })).toThrow('QuotaExceededError');
    expect(() => state().resetSettings()).toThrow('QuotaExceededError');
    expect(state().settings.language).toBe('zh-CN');
    await bridge.settle();
    expect(settingsBroadcasts()).toEqual([]);
  });

  it('resetSettings brings every default back, the open-note list included', async () => {
    state().updateSettings({ openNoteIds: [1, 2], autoStart: true, language: 'en' });
    state().resetSettings();
    expect(state().settings).toEqual(DEFAULTS);
    expect(JSON.parse(storage.getItem(KEY)!)).toEqual(DEFAULTS);
    await bridge.settle();
    expect(settingsBroadcasts().at(-1)!.payload).toEqual(DEFAULTS);
  });
});

describe('open-note list', () => {
  beforeEach(async () => {
    await page.db.setupSchema();
    bridge.clearRecords();
  });

  it('adds an id once, mirroring the list into the meta row', async () => {
    state().addOpenNoteId(3);
    state().addOpenNoteId(7);
    expect(state().settings.openNoteIds).toEqual([3, 7]);
    expect(await metaValue()).toBe('[3,7]');

    bridge.clearRecords();
    const saved = storage.getItem(KEY);
    state().addOpenNoteId(7);
    await metaValue();
    expect(bridge.calls).toEqual([]); // no broadcast, no meta write
    expect(storage.getItem(KEY)).toBe(saved);
  });

  it('removes every copy of an id; an unlisted one still saves and broadcasts', async () => {
    state().updateSettings({ openNoteIds: [3, 7, 3] });
    state().removeOpenNoteId(3);
    expect(state().settings.openNoteIds).toEqual([7]);
    expect(await metaValue()).toBe('[7]');

    bridge.clearRecords();
    state().removeOpenNoteId(99);
    expect(await metaValue()).toBe('[7]');
    expect(settingsBroadcasts()).toHaveLength(1);
    expect(bridge.calls.some((c) => c.cmd === 'plugin:sql|execute')).toBe(true);
  });

  it('compares ids by type and value', () => {
    state().updateSettings({ openNoteIds: ['5'] as unknown as number[] });
    state().addOpenNoteId(5);
    expect(state().settings.openNoteIds).toEqual(['5', 5]);
  });
});

describe('getEffectiveDarkMode', () => {
  it.each([
    [null, true, true],
    [null, false, false],
    [false, true, false],
    [true, false, true],
  ])('darkMode %s with a system preference of dark=%s gives %s', (darkMode, systemDark, expected) => {
    vi.stubGlobal('matchMedia', (query: string) => ({ matches: query === '(prefers-color-scheme: dark)' && systemDark }));
    state().updateSettings({ darkMode });
    expect(state().getEffectiveDarkMode()).toBe(expected);
  });

  it('asks the system again at each call, and says light without media queries', () => {
    let dark = false;
    vi.stubGlobal('matchMedia', () => ({ matches: dark }));
    expect(state().getEffectiveDarkMode()).toBe(false);
    dark = true;
    expect(state().getEffectiveDarkMode()).toBe(true);
    vi.stubGlobal('matchMedia', undefined);
    expect(state().getEffectiveDarkMode()).toBe(false);
  });
});

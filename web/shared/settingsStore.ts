// The user's settings: one record per page, kept in local storage and kept in
// step across pages by broadcasting the whole record after every change.
import { create } from './boundStore';
import { emit, listen } from './host';
import type { SettingsRecord } from './types';

const STORAGE_KEY = 'varu-notes-settings';
const SETTINGS_CHANGED = 'settings-changed';

const DEFAULT_SETTINGS: Readonly<SettingsRecord> = Object.freeze({
  autoDeleteDays: 30,
  placeholder: '写点什么…',
  noteOpacity: 1,
  // Shared by every copy of the defaults: list changes always build a new array.
  openNoteIds: Object.freeze([]) as unknown as number[],
  darkMode: null,
  language: 'zh-CN',
  enableCelebration: true,
  autoStart: false,
  minimizeToTray: true,
  showWordCount: false,
  showPanelOnStart: false,
});

const KNOWN_KEYS = Object.keys(DEFAULT_SETTINGS);

function storage(): Storage | undefined {
  return (globalThis as { localStorage?: Storage }).localStorage;
}

function loadSettings(): SettingsRecord {
  try {
    const text = storage()?.getItem(STORAGE_KEY);
    if (!text) return { ...DEFAULT_SETTINGS };
    return { ...DEFAULT_SETTINGS, ...(JSON.parse(text) as Partial<SettingsRecord>) };
  } catch {
    return { ...DEFAULT_SETTINGS };
  }
}

/** Compact JSON, the known keys in their fixed order, then whatever else came along. */
function saveSettings(settings: SettingsRecord): void {
  const record = settings as unknown as Record<string, unknown>;
  const ordered: Record<string, unknown> = {};
  for (const key of KNOWN_KEYS) if (key in record) ordered[key] = record[key];
  for (const key of Object.keys(record)) if (!(key in ordered)) ordered[key] = record[key];
  const store = storage();
  if (!store) throw new Error('local storage unavailable');
  store.setItem(STORAGE_KEY, JSON.stringify(ordered));
}

function systemPrefersDark(): boolean {
  const matchMedia = (globalThis as { matchMedia?: (query: string) => MediaQueryList }).matchMedia;
  if (typeof matchMedia !== 'function') return false;
  try {
    return matchMedia.call(globalThis, '(prefers-color-scheme: dark)').matches === true;
  } catch {
    return false;
  }
}

function broadcast(settings: SettingsRecord): void {
  void emit(SETTINGS_CHANGED, settings).catch(() => undefined);
}

function mirrorOpenNoteIds(ids: number[]): void {
  void import('./db').then((db) => db.saveOpenNoteIds(ids)).catch(() => undefined);
}

export interface SettingsState {
  settings: SettingsRecord;
  updateSettings(patch: Partial<SettingsRecord>): void;
  resetSettings(): void;
  addOpenNoteId(id: number): void;
  removeOpenNoteId(id: number): void;
  getEffectiveDarkMode(): boolean;
}

export const useSettingsStore = create<SettingsState>((set, get) => ({
  settings: loadSettings(),

  updateSettings(patch) {
    const next = { ...get().settings, ...patch };
    saveSettings(next);
    set({ settings: next });
    broadcast(next);
  },

  resetSettings() {
    saveSettings(DEFAULT_SETTINGS);
    set({ settings: { ...DEFAULT_SETTINGS } });
    broadcast(DEFAULT_SETTINGS);
  },

  addOpenNoteId(id) {
    const current = get().settings.openNoteIds;
    if (current.some((listed) => listed === id)) return;
    const next = [...current, id];
    get().updateSettings({ openNoteIds: next });
    mirrorOpenNoteIds(next);
  },

  removeOpenNoteId(id) {
    const next = get().settings.openNoteIds.filter((listed) => listed !== id);
    get().updateSettings({ openNoteIds: next });
    mirrorOpenNoteIds(next);
  },

  getEffectiveDarkMode() {
    const { darkMode } = get().settings;
    return darkMode ?? systemPrefersDark();
  },
}));

// Every page takes over each record it hears, its own broadcasts included.
void listen<SettingsRecord>(SETTINGS_CHANGED, (event) => {
  try {
    saveSettings(event.payload);
    useSettingsStore.setState({ settings: event.payload });
  } catch {
    // storage refused the record: neither saved nor applied
  }
}).catch(() => undefined);

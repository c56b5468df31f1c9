// Interface texts in three languages, looked up by dotted key with a fallback
// to Simplified Chinese and then to the key itself.
import { buildEn } from './i18n/en';
import { buildZhCN, type TextKey } from './i18n/zh-CN';
import { buildZhTW } from './i18n/zh-TW';
import { useSettingsStore } from './settingsStore';

export type { TextKey };

type Dictionary = Readonly<Record<string, string>>;

export interface LanguageEntry {
  value: string;
  label: string;
}

export const LANGUAGES: readonly LanguageEntry[] = [
  { value: 'zh-CN', label: '简体中文' },
  { value: 'zh-TW', label: '繁體中文' },
  { value: 'en', label: 'English' },
  { value: 'ja', label: '日本語' },
  { value: 'ru', label: 'Русский' },
  { value: 'fr', label: 'Français' },
  { value: 'ar', label: 'العربية' },
  { value: 'ko', label: '한국어' },
  { value: 'de', label: 'Deutsch' },
  { value: 'es', label: 'Español' },
  { value: 'pt', label: 'Português' },
];

/**
 * A language's texts are made the first time a page looks one up. A page
 * shows one language, with Simplified Chinese behind it, and making all
 * three at start costs every note window memory it never uses.
 */
function builtOnFirstUse(build: () => Dictionary): () => Dictionary {
  let built: Dictionary | undefined;
  return () => (built ??= build());
}

const zhCN = builtOnFirstUse(buildZhCN);
const zhTW = builtOnFirstUse(buildZhTW);
const en = builtOnFirstUse(buildEn);

// The further languages are offered but have no texts yet: they show zh-CN.
export const DICTIONARIES: Readonly<Record<string, Dictionary>> = {
  get 'zh-CN'() {
    return zhCN();
  },
  get 'zh-TW'() {
    return zhTW();
  },
  get en() {
    return en();
  },
  ja: {},
  ru: {},
  fr: {},
  ar: {},
  ko: {},
  de: {},
  es: {},
  pt: {},
};

export type TextParams = Readonly<Record<string, string | number>> | null | undefined;

/** Fills the first occurrence of each {name}; values go in literally. */
export function interpolate(text: string, params?: TextParams): string {
  if (!params) return text;
  let result = text;
  for (const [name, value] of Object.entries(params)) {
    const placeholder = `{${name}}`;
    const at = result.indexOf(placeholder);
    if (at < 0) continue;
    // Slicing, not String.replace, so "$&" and the like in a value stay as typed.
    result = result.slice(0, at) + String(value) + result.slice(at + placeholder.length);
  }
  return result;
}

function textIn(dictionary: Dictionary, key: string): string | undefined {
  const text = Object.hasOwn(dictionary, key) ? dictionary[key] : undefined;
  return typeof text === 'string' && text !== '' ? text : undefined;
}

export function lookup(language: string, key: string, params?: TextParams): string {
  const dictionary = Object.hasOwn(DICTIONARIES, language) ? DICTIONARIES[language] : zhCN();
  const text = textIn(dictionary, key) ?? textIn(zhCN(), key) ?? key;
  return interpolate(text, params);
}

export type Translate = (key: TextKey, params?: TextParams) => string;

/** Re-renders the component when the chosen language changes. */
export function useTranslation(): { t: Translate; language: string } {
  const language = useSettingsStore((state) => state.settings.language);
  const t: Translate = (key, params) => lookup(language, key, params);
  return { t, language };
}

/** The same lookup outside a render, in the page's current language. */
export function translate(key: TextKey, params?: TextParams): string {
  return lookup(useSettingsStore.getState().settings.language, key, params);
}

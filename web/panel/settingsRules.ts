// The values the settings cards offer and how a control maps to a setting.
import type { TextKey, Translate } from '../shared/i18n';

export interface OpacityPreset {
  v: number;
  labelKey?: TextKey;
  label?: string;
}

export const OPACITY_PRESETS: readonly OpacityPreset[] = [
  { v: 1, labelKey: 'settings.opaque' },
  { v: 0.9, label: '90%' },
  { v: 0.8, label: '80%' },
  { v: 0.7, label: '70%' },
  { v: 0.6, label: '60%' },
  { v: 0.5, label: '50%' },
];

export const RETENTION_DAYS: readonly number[] = [1, 3, 7, 14, 30, 60, 90];

/** The launcher's name, the same in every interface language. */
export const SHORTCUT_NAME = '瓦鲁便签';

export const PLACEHOLDER_MAX_LENGTH = 20;

export const OPACITY_MIN = 30;
export const OPACITY_MAX = 100;

/** The slider position and the percentage shown beside it. */
export function opacityPercent(noteOpacity: number): number {
  return Math.round(noteOpacity * 100);
}

export function opacityFromSlider(value: number): number {
  return value / 100;
}

export function presetLabel(preset: OpacityPreset, t: Translate): string {
  return preset.labelKey ? t(preset.labelKey) : (preset.label ?? '');
}

export function isPresetActive(preset: OpacityPreset, noteOpacity: number): boolean {
  return preset.v === noteOpacity;
}

/** At most 20 UTF-16 units, untrimmed. */
export function limitPlaceholder(text: string): string {
  return text.length > PLACEHOLDER_MAX_LENGTH ? text.slice(0, PLACEHOLDER_MAX_LENGTH) : text;
}

/** What the lists show for a note without text. */
export function listPlaceholder(placeholder: string, t: Translate): string {
  return placeholder || t('settings.defaultPlaceholder');
}

export function retentionLabel(days: number, t: Translate): string {
  return `${days} ${days > 1 ? t('settings.day_plural') : t('settings.day')}`;
}

export type AppearanceChoice = 'light' | 'dark' | 'auto';

export function appearanceChoice(darkMode: boolean | null): AppearanceChoice {
  if (darkMode === null) return 'auto';
  return darkMode ? 'dark' : 'light';
}

export function darkModeOf(choice: string): boolean | null {
  if (choice === 'dark') return true;
  if (choice === 'light') return false;
  return null;
}

/** The appearance switch's label: the system variants while following the system. */
export function appearanceLabelKey(darkMode: boolean | null, effectiveDark: boolean): TextKey {
  if (darkMode === null) return effectiveDark ? 'settings.darkModeSystem' : 'settings.lightModeSystem';
  return effectiveDark ? 'settings.darkMode' : 'settings.lightMode';
}

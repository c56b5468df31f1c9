// What a note looks like by default and what the user may pick from.

export interface ColorEntry {
  /** Also the last part of the entry's text key (color.<id>, fontColor.<id>). */
  id: string;
  color: string;
  label: string;
}

export interface FontFamilyEntry {
  /** Also the last part of the entry's text key (fontFamily.<id>). */
  id: string;
  /** CSS font-family list, stored as is in the note's font_family column. */
  family: string;
  label: string;
}

// Each list keeps its ids as literal types: the text keys built from them are
// checked against the dictionary.
export const NOTE_COLORS = [
  { id: 'yellow', color: '#fef08a', label: '经典黄' },
  { id: 'pink', color: '#fda4af', label: '粉红' },
  { id: 'green', color: '#86efac', label: '浅绿' },
  { id: 'blue', color: '#93c5fd', label: '天蓝' },
  { id: 'orange', color: '#fdba74', label: '橙色' },
  { id: 'purple', color: '#c4b5fd', label: '浅紫' },
  { id: 'white', color: '#f5f5f4', label: '白色' },
  { id: 'gray', color: '#d4d4d4', label: '灰色' },
] as const satisfies readonly ColorEntry[];

export const FONT_SIZES: readonly number[] = [12, 13, 14, 16, 18, 20, 24];

export const FONT_COLORS = [
  { id: 'black', color: '#333333', label: '黑色' },
  { id: 'dark', color: '#555555', label: '深灰' },
  { id: 'red', color: '#dc2626', label: '红色' },
  { id: 'blue', color: '#2563eb', label: '蓝色' },
  { id: 'green', color: '#16a34a', label: '绿色' },
  { id: 'purple', color: '#7c3aed', label: '紫色' },
] as const satisfies readonly ColorEntry[];

export const FONT_FAMILIES = [
  { id: 'system', family: "'Microsoft YaHei', '微软雅黑', -apple-system, sans-serif", label: '系统默认' },
  { id: 'song', family: "'SimSun', '宋体', serif", label: '宋体' },
  { id: 'hei', family: "'SimHei', '黑体', sans-serif", label: '黑体' },
  { id: 'kai', family: "'KaiTi', '楷体', serif", label: '楷体' },
  { id: 'fang', family: "'FangSong', '仿宋', serif", label: '仿宋' },
  { id: 'mono', family: "'Consolas', 'Courier New', monospace", label: '等宽' },
] as const satisfies readonly FontFamilyEntry[];

/** Field values of a new note. */
export const DEFAULT_NOTE = {
  bg_color: '#fef08a',
  font_size: 14,
  font_color: '#333333',
  font_family: FONT_FAMILIES[0].family,
  is_top: 0,
  is_locked: 0,
  is_delete: 0,
  pos_x: 100,
  pos_y: 100,
  width: 260,
  height: 220,
  mode: 'normal',
} as const;

/** The size calcNextPosition fits into the screen, whatever size notes have. */
export const NOTE_DEFAULT_W = DEFAULT_NOTE.width;
export const NOTE_DEFAULT_H = DEFAULT_NOTE.height;

/**
 * The font_family column's own default. New-note inserts leave the column
 * unwritten, so a new note holds this until the user picks a family.
 */
export const COLUMN_DEFAULT_FONT_FAMILY = 'Microsoft YaHei';

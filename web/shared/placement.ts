// Screen geometry: the monitor scale factor, physical-to-logical pixels, and
// the cascade position of a new note's window.
import { NOTE_DEFAULT_H, NOTE_DEFAULT_W } from './constants';
import { currentWindow, type Monitor } from './host';
import type { NoteRecord } from './types';

const CASCADE_STEP = 28;
const CASCADE_RUN = 10;
const EDGE_MARGIN = 20;

// Asked once per page: a window that moves to another monitor keeps this.
let cachedScaleFactor = 0;

function devicePixelRatioOrOne(): number {
  const ratio = (globalThis as { devicePixelRatio?: number }).devicePixelRatio;
  return typeof ratio === 'number' && ratio > 0 ? ratio : 1;
}

function currentMonitor(): Promise<Monitor | null> {
  try {
    return currentWindow().currentMonitor();
  } catch (e) {
    return Promise.reject(e);
  }
}

export async function getScaleFactor(): Promise<number> {
  if (cachedScaleFactor > 0) return cachedScaleFactor;
  let factor: number;
  try {
    const monitor = await currentMonitor();
    factor = monitor ? monitor.scaleFactor : devicePixelRatioOrOne();
  } catch {
    factor = devicePixelRatioOrOne();
  }
  cachedScaleFactor = factor;
  return factor;
}

/** Rounds to the nearest integer, halves towards positive infinity. */
export function physicalToLogical(value: number, scale: number): number {
  // "+ 0" turns the -0 of Math.round(-0.4) into 0.
  return Math.round(value / scale) + 0;
}

async function logicalScreenSize(): Promise<{ width: number; height: number }> {
  try {
    const monitor = await currentMonitor();
    if (monitor) {
      return {
        width: monitor.size.width / monitor.scaleFactor,
        height: monitor.size.height / monitor.scaleFactor,
      };
    }
  } catch {
    // fall through to the web view's own screen metrics
  }
  const screen = (globalThis as { screen?: { availWidth?: number; availHeight?: number } }).screen;
  return { width: screen?.availWidth ?? 0, height: screen?.availHeight ?? 0 };
}

/**
 * Where a new note opens: runs of ten steps down and to the right from the
 * centre of the screen, each run one step lower than the last. Only the count
 * of live notes matters, not where they stand.
 */
export function calcNextPosition(notes: readonly NoteRecord[]): Promise<{ x: number; y: number }> {
  return cascadePosition(notes.filter((note) => note.is_delete === 0).length);
}

/** The cascade position after `live` live notes. */
export async function cascadePosition(live: number): Promise<{ x: number; y: number }> {
  const { width, height } = await logicalScreenSize();
  const cx = Math.round((width - NOTE_DEFAULT_W) / 2);
  const cy = Math.round((height - NOTE_DEFAULT_H) / 2);
  if (live === 0) return { x: cx, y: cy };

  const place = live % CASCADE_RUN;
  const runs = Math.floor(live / CASCADE_RUN);
  let x = cx + CASCADE_STEP * place;
  let y = cy + CASCADE_STEP * place + CASCADE_STEP * runs;
  if (x + NOTE_DEFAULT_W > width - EDGE_MARGIN) x = EDGE_MARGIN;
  if (y + NOTE_DEFAULT_H > height - EDGE_MARGIN) y = EDGE_MARGIN;
  return { x, y };
}

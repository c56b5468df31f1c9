import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { monitorOf, SqliteBridge } from '../test-support/sqliteBridge';
import { loadPage, type Page } from '../test-support/page';
import { DEFAULT_NOTE } from './constants';
import type { NoteRecord } from './types';

let bridge: SqliteBridge;
let page: Page;

beforeEach(async () => {
  bridge = new SqliteBridge({ monitor: monitorOf(1000, 750, 1.25) });
  page = await loadPage(bridge);
});

afterEach(() => {
  vi.unstubAllGlobals();
  bridge.dispose();
});

function notes(live: number, trashed = 0): NoteRecord[] {
  const note = (id: number, is_delete: number): NoteRecord => ({
    ...DEFAULT_NOTE, id, content: '', is_delete, create_time: 0, update_time: 0,
  });
  return [
    ...Array.from({ length: live }, (_, i) => note(i + 1, 0)),
    ...Array.from({ length: trashed }, (_, i) => note(live + i + 1, 1)),
  ];
}

describe('calcNextPosition on an 800 x 600 logical monitor', () => {
  it.each([
    { live: 0, trashed: 0, at: { x: 270, y: 190 } },
    { live: 3, trashed: 0, at: { x: 354, y: 274 } },
    { live: 10, trashed: 0, at: { x: 270, y: 218 } },
    { live: 13, trashed: 0, at: { x: 354, y: 302 } },
    { live: 7, trashed: 0, at: { x: 466, y: 20 } }, // only y falls back
    { live: 9, trashed: 0, at: { x: 20, y: 20 } }, // both fall back
    { live: 0, trashed: 4, at: { x: 270, y: 190 } }, // trash does not count
    { live: 3, trashed: 5, at: { x: 354, y: 274 } },
  ])('$live live and $trashed trashed notes -> $at', async ({ live, trashed, at }) => {
    expect(await page.placement.calcNextPosition(notes(live, trashed))).toEqual(at);
  });

  it.each([
    ['answers no monitor', null],
    ['fails', new Error('no window')],
  ])("uses the web view's screen when the host %s", async (_, monitor) => {
    bridge.monitor = monitor;
    vi.stubGlobal('screen', { availWidth: 800, availHeight: 600 });
    expect(await page.placement.calcNextPosition([])).toEqual({ x: 270, y: 190 });
  });
});

describe('getScaleFactor', () => {
  const monitorRequests = () => bridge.calls.filter((c) => c.cmd === 'plugin:window|current_monitor').length;

  it('asks the host once per page', async () => {
    expect(await page.placement.getScaleFactor()).toBe(1.25);
    bridge.monitor = monitorOf(1000, 750, 2);
    expect(await page.placement.getScaleFactor()).toBe(1.25);
    expect(monitorRequests()).toBe(1);
  });

  it.each([
    ['no monitor', null, 2, 2],
    ['a failed request', new Error('gone'), 1.5, 1.5],
    ['no monitor and no device pixel ratio', null, undefined, 1],
  ])('falls back to the device pixel ratio on %s', async (_, monitor, ratio, expected) => {
    bridge.monitor = monitor;
    vi.stubGlobal('devicePixelRatio', ratio);
    expect(await page.placement.getScaleFactor()).toBe(expected);
  });
});

describe('physicalToLogical', () => {
  it.each([
    [301, 2, 151],
    [300.5, 1, 301],
    [-3, 2, -1],
    [-1, 4, 0],
    [375, 1.25, 300],
  ])('(%d, %d) = %d', (value, scale, expected) => {
    expect(page.placement.physicalToLogical(value, scale)).toBe(expected);
  });
});

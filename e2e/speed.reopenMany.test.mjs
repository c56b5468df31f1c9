// Years of notes: 2,000 live notes of 5 KB each, twenty of them open when the
// program last ran. A start brings back all twenty windows, each showing its
// own text, and the panel lists all 2,000.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import BetterSqlite3 from 'better-sqlite3';
import { startApp } from './support.mjs';
import { text, texts, until_, waitForPanel } from './panelSupport.mjs';
import { REOPEN_COLOUR as CARD, REOPEN_COUNT as OPEN, gridPlace as place, reopenHome } from '../bench/reopenHome.mjs';
import { IDENTIFIER } from './support.mjs';

const LIVE = 2000;
const BYTES = 5120;

/** The share of dark (text) pixels in a rectangle of the screen, and the colour of its top-left pixel. */
async function screenRegion(app, x, y, w, h) {
  const file = join(app.home, 'region.rgb');
  await app.xrun('import', ['-window', 'root', '-crop', `${w}x${h}+${x}+${y}`, '+repage', '-depth', '8', `rgb:${file}`]);
  const bytes = readFileSync(file);
  let dark = 0;
  for (let i = 0; i + 2 < bytes.length; i += 3) if (bytes[i] + bytes[i + 1] + bytes[i + 2] < 330) dark++;
  const colour = `#${[...bytes.subarray(0, 3)].map((b) => b.toString(16).padStart(2, '0')).join('')}`;
  return { ink: dark / (bytes.length / 3), colour };
}

describe('reopening twenty notes among two thousand', () => {
  test('every window shows its own long text and the panel lists all 2,000', async () => {
    const home = await reopenHome(OPEN, { count: LIVE - OPEN, bytes: BYTES });
    const db = new BetterSqlite3(join(home, '.config', IDENTIFIER, 'notes.db'), { readonly: true });
    const stored = new Map(db.prepare('SELECT id, content FROM notes WHERE id <= ?').all(OPEN).map((r) => [r.id, r.content]));
    const live = db.prepare('SELECT COUNT(*) AS n, MIN(length(CAST(content AS BLOB))) AS least FROM notes WHERE is_delete = 0').get();
    const oldest = db.prepare('SELECT id FROM notes ORDER BY update_time LIMIT 1').get().id;
    db.close();
    assert.equal(live.n, LIVE);
    assert.ok(live.least >= BYTES - 4, 'every note holds about 5 KB');

    const app = await startApp({ home });
    try {
      await waitForPanel(app);
      const windows = await until_(async () => {
        const mapped = (await app.windows()).filter((w) => w.mapped && w.title !== 'Varu Notes');
        return mapped.length === OPEN ? mapped : null;
      }, 'twenty note windows on the screen', 60000);
      for (let i = 0; i < OPEN; i++) {
        const p = place(i);
        assert.ok(windows.find((w) => w.x === p.pos_x && w.y === p.pos_y), `note ${i + 1} has its window`);
        // Its card with text on it, as the user sees it.
        await until_(async () => {
          const r = await screenRegion(app, p.pos_x + 12, p.pos_y + 32, p.width - 24, 40);
          return r.colour === CARD && r.ink > 0.02 ? r : null;
        }, `note ${i + 1}'s text on the screen`);
      }

      // Each page shows its own note's whole text.
      const shown = new Map();
      for (const handle of await app.driver.getAllWindowHandles()) {
        await app.driver.switchTo().window(handle);
        const match = /note\.html\?id=(\d+)/.exec(await app.driver.getCurrentUrl());
        if (!match) continue;
        shown.set(Number(match[1]), await until_(() => app.driver.executeScript(
          `return document.querySelector('textarea.note-body')?.value ?? null`), `note ${match[1]}'s text`));
      }
      assert.deepEqual([...shown.keys()].sort((a, b) => a - b), [...stored.keys()].sort((a, b) => a - b));
      for (const [id, content] of shown) assert.equal(content, stored.get(id), `note ${id}'s text`);

      // The panel counts all of them and, scrolled to its end, shows the oldest.
      await app.switchToPanel();
      assert.deepEqual(await texts(app, '.tab-bar-stats'), [await text('zh-CN', 'stats.total', { count: LIVE })]);
      await until_(() => app.driver.executeScript(`
        const s = document.querySelector('.tab-content');
        s.scrollTop = s.scrollHeight;
        return document.querySelector('.note-item[data-note-id="${oldest}"]') !== null;`), 'the oldest note in the list');
    } finally {
      await app.stop();
    }
  });
});

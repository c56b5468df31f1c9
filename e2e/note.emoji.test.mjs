// Emoji draw in colour in every family a note can choose, not as empty boxes
// or black-and-white symbols: read back from the pixels of the note's text.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startApp } from './support.mjs';
import { focus, openNote, sleep } from './noteSupport.mjs';

// On the yellow card with dark text, every pixel of the text is a blend of the
// two, so its blue stays at or below the card's (138). Pixels bluer than 180
// come only from a colour glyph: the milk's glass, the cup, the confetti.
const CARD_BLUE = 138;
// The family lists a note can store (web/shared/constants.ts).
const FAMILIES = [
  "'Microsoft YaHei', '微软雅黑', -apple-system, sans-serif",
  "'SimSun', '宋体', serif",
  "'SimHei', '黑体', sans-serif",
  "'KaiTi', '楷体', serif",
  "'FangSong', '仿宋', serif",
  "'Consolas', 'Courier New', monospace",
];
const brightPixels = async (app, rect) => {
  const text = await app.xrun('import', ['-window', 'root', '-crop', `${rect.w}x${rect.h}+${rect.x}+${rect.y}`, '-depth', '8', 'txt:-']);
  let count = 0;
  for (const line of text.split('\n').slice(1)) {
    const match = /\((\d+(?:\.\d+)?),(\d+(?:\.\d+)?),(\d+(?:\.\d+)?)/.exec(line);
    if (match && Number(match[3]) > CARD_BLUE + 42) count++;
  }
  return count;
};

describe('emoji in a note', () => {
  let app;
  before(async () => { app = await startApp(); });
  after(async () => { await app?.stop(); });

  test('draw in colour in every family', async () => {
    // 🎉 and 🥛 are in no text face; ☕ is, in black and white, in several.
    const texts = ['🎉🥛', '☕'];
    const cases = FAMILIES.flatMap((family) => texts.map((content) => ({ family, content })));
    let id = 0;
    for (const { family, content } of cases) {
      id += 1;
      const x = 10 + ((id - 1) % 6) * 210;
      const y = 30 + Math.floor((id - 1) / 6) * 170;
      const win = await openNote(app, { id, x, y, w: 200, h: 150, content, font_family: family, font_size: 24 });
      await focus(app, win);
      await sleep(300);
      const body = await app.driver.executeScript(`const r = document.querySelector('textarea.note-body').getBoundingClientRect();
        return { x: Math.round(r.left), y: Math.round(r.top), w: Math.round(r.width), h: Math.round(r.height) };`);
      const rect = { x: win.x + body.x + 2, y: win.y + body.y + 2, w: Math.min(body.w, 150), h: Math.min(body.h, 60) };
      const count = await brightPixels(app, rect);
      assert.ok(count > 20, `${content} in ${family}: ${count} colour pixels`);
    }
  });
});

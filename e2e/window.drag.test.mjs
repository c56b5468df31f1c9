// Presses on a note's title bar with a real pointer: a click (however quick)
// moves nothing and leaves the next click to the page, a press held and moved
// drags the window, and a double click maximises and then restores it.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { sleep, startApp } from './support.mjs';
import { eventually, noteXWindow, openNote } from './noteSupport.mjs';

describe('presses on the title bar', () => {
  let app, win;

  before(async () => {
    app = await startApp();
    win = await openNote(app, { id: 1, x: 300, y: 200, w: 260, h: 220, content: 'drag me' });
    // Every press the page sees, on the title bar and elsewhere.
    await app.driver.executeScript(`window.__presses = [];
      document.addEventListener('mousedown', (e) => window.__presses.push(e.target.closest('.note-titlebar') ? 'bar' : 'body'), true);`);
  });

  after(async () => {
    await app?.stop();
  });

  const place = async () => (await app.windows()).find((w) => w.id === win.id);
  const presses = () => app.driver.executeScript('const p = window.__presses; window.__presses = []; return p;');
  const wmState = async () => app.xrun('xprop', ['-id', win.id, '_NET_WM_STATE']);

  const clicks = [
    ['xdotool click', ['click', 1]],
    ['press let go at once', ['mousedown', 1, 'mouseup', 1]],
    ['press let go after 15 ms', ['mousedown', 1, 'sleep', 0.015, 'mouseup', 1]],
    ['press held 400 ms without moving', ['mousedown', 1, 'sleep', 0.4, 'mouseup', 1]],
  ];
  for (const [name, sequence] of clicks) {
    test(`${name}: the window stays and the next click reaches the page`, async () => {
      for (let i = 0; i < 3; i++) {
        const at = await place();
        await app.x('mousemove', at.x + 150, at.y + 20);
        await sleep(150);
        await presses();
        await app.x(...sequence);
        await sleep(250);
        await app.x('mousemove', at.x + 210, at.y + 100);
        await sleep(150);
        await app.x('mousemove', at.x + 120, at.y + 140);
        await sleep(400);
        const now = await place();
        assert.deepEqual([now.x, now.y], [at.x, at.y], `try ${i + 1}: the window followed the pointer`);
        await app.x('click', 1);
        await sleep(300);
        assert.deepEqual(await presses(), ['bar', 'body'], `try ${i + 1}: the click after it was swallowed`);
        const after = await place();
        assert.deepEqual([after.x, after.y], [at.x, at.y], `try ${i + 1}: the window moved on the next click`);
      }
    });
  }

  test('a press held and moved drags the window by the distance moved', async () => {
    const at = await place();
    await app.x('mousemove', at.x + 150, at.y + 20);
    await sleep(150);
    await app.x('mousedown', 1);
    for (let step = 1; step <= 8; step++) {
      await app.x('mousemove', at.x + 150 + step * 10, at.y + 20 + step * 5);
      await sleep(30);
    }
    await app.x('mouseup', 1);
    const moved = await eventually(async () => {
      const now = await place();
      return now.x === at.x + 80 && now.y === at.y + 40 ? now : null;
    }, 5000);
    assert.ok(moved, `moved to ${JSON.stringify(await place())} from ${at.x},${at.y}`);
    // Let go, it stays where it was dropped.
    await app.x('mousemove', at.x + 400, at.y + 300);
    await sleep(400);
    const now = await place();
    assert.deepEqual([now.x, now.y], [at.x + 80, at.y + 40]);
  });

  test('a quick double click maximises the window, another restores it', async () => {
    const at = await place();
    await app.x('mousemove', at.x + 150, at.y + 20);
    await sleep(150);
    await app.x('click', '--repeat', 2, 1);
    assert.ok(await eventually(async () => /MAXIMIZED_HORZ/.test(await wmState()) && /MAXIMIZED_VERT/.test(await wmState()), 5000),
      'maximised');
    const big = await eventually(async () => {
      const now = await place();
      return now.width > 1000 ? now : null;
    }, 5000);
    assert.ok(big, 'the maximised window fills the screen');
    await sleep(300);
    await app.x('mousemove', big.x + 300, big.y + 20);
    await sleep(150);
    await app.x('click', '--repeat', 2, 1);
    assert.ok(await eventually(async () => !/MAXIMIZED/.test(await wmState()), 5000), 'restored');
    const back = await eventually(async () => {
      const now = await place();
      return now.width === at.width && now.height === at.height ? now : null;
    }, 5000);
    assert.ok(back, 'back at its size');
    assert.ok(await noteXWindow(app, at.x, at.y), 'back at its place');
  });
});

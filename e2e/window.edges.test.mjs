// The edges of a note window as the screen shows them, read from the screen's
// pixels: with a compositor (xcompmgr) the margin around the card stays as it
// was drawn however often the page repaints into it; without one the card
// fills its window; and the window follows the compositor coming and going.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { afterEach, describe, test } from 'node:test';
import { eventually, sleep, startApp } from './support.mjs';
import { clickAt, openMenu, openNote, pixel, setSettings } from './noteSupport.mjs';

const CARD = [254, 240, 138]; // #fef08a

function startCompositor(app, mode) {
  if (mode === 'picom') return spawn('picom', ['--config', '/dev/null', '--backend', 'xrender'], { env: { ...process.env, DISPLAY: app.display }, stdio: 'ignore' });
  return spawn('xcompmgr', [mode], { env: { ...process.env, DISPLAY: app.display }, stdio: 'ignore' });
}

/** Waits until the note's page knows the screen to be composited (or not). */
async function pageComposited(app, composited) {
  return eventually(async () => (await app.driver.executeScript(
    'return !document.documentElement.classList.contains("no-compositor")')) === composited, 10000);
}

/** Points of the 8 px margin: below the card, left of it, right of it, near the bottom right corner. */
function marginPoints(win) {
  return [
    [win.x + Math.round(win.width / 2), win.y + win.height - 3],
    [win.x + 2, win.y + Math.round(win.height / 2)],
    [win.x + win.width - 3, win.y + Math.round(win.height / 2)],
    [win.x + win.width - 5, win.y + win.height - 5],
  ];
}

const readAll = (app, points) => Promise.all(points.map(([x, y]) => pixel(app, x, y)));

describe('note window edges', () => {
  let app, compositor;
  afterEach(async () => {
    compositor?.kill();
    compositor = undefined;
    await app?.stop();
    app = undefined;
  });

  for (const mode of ['-c', '-n', 'picom']) {
    test(`composited (${mode === 'picom' ? 'picom' : `xcompmgr ${mode}`}): the margin is the same before and after three menus and a cleared text`, async () => {
      app = await startApp();
      compositor = startCompositor(app, mode);
      const win = await openNote(app, { id: 1, x: 300, y: 200, w: 260, h: 220, content: 'some text to clear' });
      assert.ok(await pageComposited(app, true), 'the page is told of the compositor');
      await sleep(800);
      const points = marginPoints(win);
      const fresh = await readAll(app, points);
      assert.ok(fresh.every((p) => p.join() !== CARD.join()), `the card stays inside its margin: ${JSON.stringify(fresh)}`);
      for (let i = 0; i < 3; i++) {
        // opened low at the right, the menu reaches into the margin
        await openMenu(app, win, 200, 150);
        await sleep(300);
        // closed by a click on the card beside the menu: the menu, moved back
        // inside the window, covers the middle of the card, and a click there
        // would pick an entry (switching the note to its to-do list) instead
        const close = [40, 100];
        assert.equal(await app.driver.executeScript(
          'return document.elementFromPoint(arguments[0], arguments[1])?.closest(".context-menu") ?? null', ...close),
        null, 'the closing click misses the menu');
        await clickAt(app, win.x + close[0], win.y + close[1]);
        assert.ok(await eventually(() => app.driver.executeScript('return document.querySelector(".context-menu") === null'), 3000));
        await sleep(300);
      }
      await app.x('key', 'ctrl+a', 'BackSpace');
      await sleep(600);
      assert.deepEqual(await readAll(app, points), fresh);
    });
  }

  for (const mode of ['-n', 'picom']) {
  test(`composited (${mode === 'picom' ? 'picom' : `xcompmgr ${mode}`}), a translucent card keeps no trace of deleted text`, async () => {
    app = await startApp();
    compositor = startCompositor(app, mode);
    const win = await openNote(app, { id: 1, x: 300, y: 200, w: 260, h: 220 });
    await setSettings(app, { noteOpacity: 0.5 });
    assert.ok(await pageComposited(app, true));
    await sleep(800);
    const points = [[win.x + 60, win.y + 60], [win.x + 130, win.y + 80], [win.x + 200, win.y + 110]];
    const blank = await readAll(app, points);
    await clickAt(app, win.x + 100, win.y + 100);
    for (let i = 0; i < 2; i++) {
      await app.x('type', '--delay', '5', 'WWWWWWWWWWWWWWWWWWWW\nWWWWWWWWWWWWWWWWWWWW\nWWWWWWWWWWWWWWWWWWW\n');
      await sleep(300);
      assert.notDeepEqual(await readAll(app, points), blank, 'the typed text shows');
      await app.x('key', 'ctrl+a', 'BackSpace');
      await sleep(600);
      assert.deepEqual(await readAll(app, points), blank, `after clearing, round ${i + 1}`);
    }
  });
  }

  test('without a compositor the card fills its window, square, to every edge', async () => {
    app = await startApp();
    const win = await openNote(app, { id: 1, x: 300, y: 200, w: 260, h: 220 });
    assert.ok(await pageComposited(app, false), 'the page is told there is no compositor');
    await sleep(500);
    const edges = [...marginPoints(win), [win.x, win.y], [win.x + win.width - 1, win.y + win.height - 1],
      [win.x, win.y + win.height - 1], [win.x + win.width - 1, win.y + 40]];
    const seen = await readAll(app, edges);
    for (const [i, p] of seen.entries()) assert.deepEqual(p, CARD, `pixel ${edges[i]} is the card's colour`);
  });

  test('the window follows the compositor starting and ending', async () => {
    app = await startApp();
    const win = await openNote(app, { id: 1, x: 300, y: 200, w: 260, h: 220 });
    const below = [win.x + Math.round(win.width / 2), win.y + win.height - 3];
    assert.ok(await pageComposited(app, false));
    assert.ok(await eventually(async () => (await pixel(app, ...below)).join() === CARD.join(), 5000), 'no compositor: card colour');

    compositor = startCompositor(app, '-n');
    assert.ok(await pageComposited(app, true), 'a compositor starts');
    assert.ok(await eventually(async () => (await pixel(app, ...below)).join() !== CARD.join(), 5000), 'the margin is back');
    await sleep(500);
    const composited = await pixel(app, ...below);
    assert.notDeepEqual(composited, [0, 0, 0], 'the margin is not black');

    compositor.kill();
    compositor = undefined;
    assert.ok(await pageComposited(app, false), 'the compositor ends');
    assert.ok(await eventually(async () => (await pixel(app, ...below)).join() === CARD.join(), 5000), 'card colour again');
  });
});

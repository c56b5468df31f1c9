// The caret in a note follows the desktop's blink settings as GTK's own text
// fields do: it blinks while the user is active, stands solid once
// gtk-cursor-blink-timeout seconds pass without a key or click, and blinks
// again on the next one; with gtk-cursor-blink off it never blinks. Read from
// the screen's pixels; a solid caret also leaves the page's process idle.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, test } from 'node:test';
import { startApp } from './support.mjs';
import { panelXWindow } from './panelSupport.mjs';
import { clickAt, focus, openNote, sleep } from './noteSupport.mjs';
import { webProcessesByAge } from './robustSupport.mjs';
import { contextSwitches } from '../bench/processStats.mjs';

// Blinks every 400 ms; stops after 3 s without input.
const BLINKING = ['gtk-cursor-blink=true', 'gtk-cursor-blink-time=800', 'gtk-cursor-blink-timeout=3'];
// Time for the timeout to pass (GLib's second timers may fire up to a second late).
const PAST_TIMEOUT_MS = 4500;
const WATCH_MS = 1600;

let app;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

function homeWithGtkSettings(lines) {
  const home = mkdtempSync(join(tmpdir(), 'varu-e2e-'));
  mkdirSync(join(home, '.config', 'gtk-3.0'), { recursive: true });
  writeFileSync(join(home, '.config', 'gtk-3.0', 'settings.ini'), `[Settings]\n${lines.join('\n')}\n`);
  return home;
}

/** A fingerprint of what a rectangle of the screen shows. */
async function look(app, r) {
  return (await app.xrun('import', ['-window', 'root', '-crop', `${r.w}x${r.h}+${r.x}+${r.y}`, '-format', '%#', 'info:-'])).trim();
}

/**
 * The different pictures a rectangle showed while it was watched; with
 * `untilChange`, it stops at the second one. The pauses between looks vary,
 * so that they cannot keep step with a blink.
 */
async function pictures(app, r, { ms = WATCH_MS, untilChange = false } = {}) {
  const seen = new Set();
  const end = Date.now() + ms;
  while (Date.now() < end && !(untilChange && seen.size > 1)) {
    seen.add(await look(app, r));
    await sleep(20 + Math.random() * 150);
  }
  return seen;
}

/** Whether the rectangle changes within the time a blink takes, twice over. */
async function blinks(app, r) {
  return (await pictures(app, r, { ms: 2500, untilChange: true })).size > 1;
}

const SETTLE_MS = 2500;

/**
 * Wake-ups of the note windows' web process in each half second of `ms`, the
 * median of them: a page redrawn at every display frame wakes it some 30
 * times in each, where a collection now and then fills one alone.
 */
async function pageProcessWakes(app, ms) {
  // The note windows' web process starts after the panel's.
  const web = webProcessesByAge(app.pid).at(-1);
  assert.ok(web, 'the web process');
  const switches = () => contextSwitches(web);
  // A process whose page has just loaded still collects and compiles for a
  // second or two after it; what counts is what follows.
  await sleep(SETTLE_MS);
  const counts = [];
  for (let waited = 0; waited < ms; waited += 500) {
    const before = switches();
    await sleep(500);
    counts.push(switches() - before);
  }
  return counts.sort((a, b) => a - b)[Math.floor(counts.length / 2)];
}

/** Types a little where the caret is, then moves the pointer off the note, as a person would. */
async function typeAndLeave(app) {
  await app.x('type', '--delay', '40', 'ok ');
  await app.x('mousemove', 1270, 790);
}

/** A note with a line of text, its text rectangle on the screen, and the picture of it without a caret. */
async function noteWithText(app) {
  const win = await openNote(app, { id: 1, x: 20, y: 20, content: 'the caret stands here', font_size: 20 });
  const text = { x: win.x + 12, y: win.y + 34, w: win.width - 24, h: 60 };
  // With the panel focused the note shows no caret.
  await focus(app, await panelXWindow(app));
  await sleep(300);
  const noCaret = await look(app, text);
  return { win, text, noCaret };
}

describe('the caret', () => {
  test('blinks while the user is active, stands solid after the timeout and blinks again on a click or a key', async () => {
    app = await startApp({ home: homeWithGtkSettings(BLINKING) });
    const { win, text, noCaret } = await noteWithText(app);

    await focus(app, win);
    await clickAt(app, win.x + 60, win.y + 50);
    await typeAndLeave(app);
    assert.ok(await blinks(app, text), 'the caret blinks while the user is active');

    await sleep(PAST_TIMEOUT_MS);
    const still = await pictures(app, text);
    assert.equal(still.size, 1, 'the caret stopped blinking after the timeout');
    assert.notEqual([...still][0], noCaret, 'the stopped caret is shown');
    assert.ok(await pageProcessWakes(app, 3000) < 10, 'nothing redraws the page while the caret stands');

    // A click where the caret already is does not move it, yet it blinks again.
    await clickAt(app, win.x + 60, win.y + 50);
    assert.ok(await blinks(app, text), 'the caret blinks again after a click');

    await sleep(PAST_TIMEOUT_MS);
    assert.equal((await pictures(app, text)).size, 1, 'the caret stopped again');
    // A key that types nothing and moves nothing.
    await app.x('key', 'shift');
    assert.ok(await blinks(app, text), 'the caret blinks again after a key');

    // The first key after the caret stood types where the caret stands.
    await sleep(PAST_TIMEOUT_MS);
    await app.x('type', 'Z');
    await sleep(300);
    const typed = await app.driver.executeScript('return document.querySelector("textarea.note-body").value');
    // The second click put the caret back between "c" and "ok".
    assert.ok(typed.includes('cZok'), `the key typed its letter at the caret: ${typed}`);
  });

  test('never blinks with gtk-cursor-blink off, shown and without redrawing the page', async () => {
    app = await startApp({ home: homeWithGtkSettings(['gtk-cursor-blink=false']) });
    const { win, text, noCaret } = await noteWithText(app);

    await focus(app, win);
    await clickAt(app, win.x + 60, win.y + 50);
    await typeAndLeave(app);
    const seen = await pictures(app, text);
    assert.equal(seen.size, 1, 'the caret does not blink');
    assert.notEqual([...seen][0], noCaret, 'the caret is shown');
    assert.ok(await pageProcessWakes(app, 3000) < 10, 'nothing redraws the page while the caret stands');
  });
});

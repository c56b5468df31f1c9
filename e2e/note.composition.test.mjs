// Text an input method is composing (pinyin letters, then the candidate it
// offers) is shown in the note but not saved until it is committed; a
// cancelled composition saves nothing; a session that ends mid-composition
// saves the text without the uncommitted part. The composition is driven
// through the page's own composition and input events, as an input method
// sends them, and through a real one: ibus with its pinyin engine.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, test } from 'node:test';
import { alive, startApp } from './support.mjs';
import { clickAt, eventually, focus, noteRow, openNote, sleep } from './noteSupport.mjs';
import { noteText } from './saveFailureSupport.mjs';

const TYPED = 'hello ';
const PREEDIT = ['s', 'sh', 'shi', 'shij', 'shiji', 'shijie', '世界'];

let app, ibus;
afterEach(async () => {
  await app?.stop();
  app = undefined;
  ibus?.kill();
  ibus = undefined;
});

/** The input method's events on the text area: one step of its preedit, its commit, or its cancel. */
function ime(kind, text = '') {
  return app.driver.executeScript(`
    const [kind, text] = arguments;
    const area = document.querySelector('textarea.note-body');
    area.focus();
    // The text before the composition, which its preedit follows.
    if (kind === 'start') window.composedAfter = area.value;
    const typed = window.composedAfter;
    const input = (data, isComposing) => area.dispatchEvent(new InputEvent('input',
      { bubbles: true, isComposing, data, inputType: isComposing ? 'insertCompositionText' : 'insertFromComposition' }));
    if (kind === 'start') area.dispatchEvent(new CompositionEvent('compositionstart', { bubbles: true, data: '' }));
    if (kind === 'preedit') { area.value = typed + text; input(text, true); }
    if (kind === 'commit') {
      // As ibus sends it: the last input event still says it composes; only
      // compositionend tells that the text is committed.
      area.value = typed + text;
      input(text, true);
      area.dispatchEvent(new CompositionEvent('compositionend', { bubbles: true, data: text }));
    }
    if (kind === 'cancel') {
      area.value = typed;
      input('', true);
      area.dispatchEvent(new CompositionEvent('compositionend', { bubbles: true, data: '' }));
    }
    if (kind === 'escape') window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', isComposing: true, bubbles: true }));
  `, kind, text);
}

async function composeAtAPersonsSpeed(steps) {
  await ime('start');
  for (const step of steps) {
    await ime('preedit', step);
    await sleep(150);
  }
}

async function typedNote() {
  app = await startApp();
  const win = await openNote(app, { id: 1, content: '', x: 40, y: 100 });
  await focus(app, win);
  await clickAt(app, win.x + 100, win.y + 120);
  await app.x('type', '--delay', '250', TYPED);
  assert.ok(await eventually(() => noteRow(app)?.content === TYPED, 10000), 'the typed text is saved');
}

describe('an input method composing in a note', () => {
  test('nothing of the preedit reaches notes.db until it is committed; a cancel saves nothing', async () => {
    await typedNote();
    await composeAtAPersonsSpeed(PREEDIT);
    await ime('escape');  // the input method's own key while it composes: the note stays
    await sleep(1500);    // past the longest wait of a content save
    assert.equal(await noteText(app), TYPED + '世界', 'the preedit is shown');
    const shown = (await app.windows()).filter((w) => w.mapped && w.title !== 'Varu Notes');
    assert.equal(shown.length, 1, 'the note window is still on screen');
    assert.equal(noteRow(app).content, TYPED, 'notes.db holds nothing of the preedit');

    await ime('commit', '世界');
    assert.ok(await eventually(() => noteRow(app)?.content === TYPED + '世界', 5000),
      `the committed text is saved: ${JSON.stringify(noteRow(app)?.content)}`);

    await composeAtAPersonsSpeed(['n', 'ni', 'nih']);
    await ime('cancel');
    await sleep(1500);
    assert.equal(noteRow(app).content, TYPED + '世界', 'a cancelled composition leaves the note as it was');
  });

  test('a session that ends mid-composition saves the text without the uncommitted part', async () => {
    await typedNote();
    await composeAtAPersonsSpeed(['z', 'za', 'zai']);
    process.kill(app.pid, 'SIGTERM');
    assert.ok(await eventually(() => !alive(app.pid), 15000), 'the program ended');
    assert.equal(noteRow(app).content, TYPED);
  });
});

describe('ibus composing pinyin in a note', () => {
  /** The program beside an ibus daemon of its own, its pinyin engine chosen, in an empty focused note. */
  async function withIbus() {
    const home = mkdtempSync(join(tmpdir(), 'varu-e2e-'));
    let ibusEnv;
    app = await startApp({
      home,
      env: { GTK_IM_MODULE: 'ibus', XMODIFIERS: '@im=ibus' },
      beforeStart: async (display) => {
        ibusEnv = { ...process.env, HOME: home, DISPLAY: display };
        ibus = spawn('ibus-daemon', ['--xim', '--replace', '--panel=disable'], { env: ibusEnv, stdio: 'ignore' });
      },
    });
    const engine = () => { try { return execFileSync('ibus', ['engine'], { env: ibusEnv, stdio: ['ignore', 'pipe', 'ignore'] }).toString().trim(); } catch { return ''; } };
    const chosen = await eventually(() => {
      if (engine() === 'libpinyin') return true;
      try { execFileSync('ibus', ['engine', 'libpinyin'], { env: ibusEnv, stdio: 'ignore' }); } catch { /* not registered yet */ }
      return false;
    }, 20000);
    assert.ok(chosen, 'ibus runs its pinyin engine');
    const win = await openNote(app, { id: 1, content: '', x: 40, y: 100 });
    await focus(app, win);
    await clickAt(app, win.x + 100, win.y + 120);
  }

  test('the preedit stays out of notes.db until a space commits it; a session ending mid-composition keeps only what was committed', async () => {
    await withIbus();
    await app.x('type', '--delay', '250', 'shijie');
    await sleep(1500);  // past the longest wait of a content save
    const preedit = await noteText(app);
    assert.ok(preedit.length > 0 && !/[a-z]/.test(preedit), `the input method shows its candidate: ${JSON.stringify(preedit)}`);
    assert.equal(noteRow(app).content, '', 'notes.db holds nothing of the preedit');

    await app.x('key', 'space');
    assert.ok(await eventually(async () => noteRow(app)?.content === preedit && await noteText(app) === preedit, 5000),
      `the committed text is saved: ${JSON.stringify(noteRow(app)?.content)}`);

    await app.x('type', '--delay', '250', 'zai');
    await sleep(500);
    process.kill(app.pid, 'SIGTERM');
    assert.ok(await eventually(() => !alive(app.pid), 15000), 'the program ended');
    assert.equal(noteRow(app).content, preedit, 'only the committed text is in notes.db');
  });
});

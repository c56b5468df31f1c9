// The panel's messages never take the keyboard from the note being typed in:
// an answer that comes while the user types elsewhere waits until the panel is
// turned to (a save failure that has ended by then is not told at all, see
// robust.typingThroughFailure). Keys go through xdotool at a person's speed;
// the outcome is read from the note, notes.db and the host's log of message boxes.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, test } from 'node:test';
import { startApp } from './support.mjs';
import { clickAt, eventually, focus, noteRow, openNote } from './noteSupport.mjs';
import {
  $$, answerFileDialog, click, dismissMessage, homeWithNotes, openTab, panelXWindow, text, until_, waitForPanel,
} from './panelSupport.mjs';
import { messagesShown, noteText } from './saveFailureSupport.mjs';

const zh = (key, params) => text('zh-CN', key, params);

// 8 keys a second (xdotool's delay spans a key's press and release).
const KEY_DELAY_MS = 250;
// About 8 s of typing.
const TYPED = 'typed into the note while the panel merges five thousand notes ok';

let app;
let cleanUp = [];
afterEach(async () => {
  for (const step of cleanUp.reverse()) await step();
  cleanUp = [];
  app = undefined;
});

async function startWithNote(home) {
  app = await startApp({ home });
  const running = app;
  cleanUp.push(() => running.stop());
  await waitForPanel(app);
  const win = await openNote(app, { id: 1, insert: false, x: 950, y: 100 });
  await app.switchToPanel();
  return win;
}

describe('a merge\'s answer while the user types in a note', () => {
  test('every key of 8 s of typing lands in the note and notes.db; the answer shows when the panel is turned to', async () => {
    const home = homeWithNotes([{ id: 1, content: '', pos_x: 950, pos_y: 100, width: 260, height: 220 }]);
    const file = join(home, 'five-thousand.json');
    const notes = Array.from({ length: 5000 }, (_, i) => ({
      id: 1001 + i, content: `merged note ${i}`, create_time: 1000 + i, update_time: 2000 + i, pos_x: 100, pos_y: 100,
    }));
    writeFileSync(file, JSON.stringify({ version: 1, exportedAt: 0, notes }, null, 2));
    const win = await startWithNote(home);
    const answer = await zh('alert.mergeSuccess', { count: 5000 });

    await openTab(app, 1);
    await until_(async () => (await $$(app, '.settings-card')).length === 13, 'the settings cards');
    await click(app, '.restore-merge');
    await answerFileDialog(app, '恢复便签数据', file, { save: false });
    // The user turns to the note at once and types on.
    await focus(app, win);
    await clickAt(app, win.x + 100, win.y + 120);
    const shownBeforeTyping = messagesShown(app, answer);
    await app.x('type', '--delay', String(KEY_DELAY_MS), TYPED);

    await app.switchToNote(1);
    assert.equal(await noteText(app), TYPED, 'every key is in the note window');
    assert.ok(await eventually(() => noteRow(app)?.content === TYPED, 10000),
      `notes.db holds every key: ${JSON.stringify(noteRow(app)?.content)}`);
    assert.ok(await eventually(() => app.notes().length === 5001, 30000), 'the merge wrote its notes');
    assert.equal(shownBeforeTyping, 0, 'the merge had not answered before the user turned to the note');
    assert.equal(messagesShown(app, answer), 0, 'no message box took the keyboard');

    await app.x('windowactivate', '--sync', (await panelXWindow(app)).id);
    await dismissMessage(app, answer);
    assert.equal(messagesShown(app, answer), 1);
  });
});

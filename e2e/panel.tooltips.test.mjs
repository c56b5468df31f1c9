// Tooltips of the panel's buttons (their title attributes, which WebKitGTK
// shows as GTK tooltips, each an X window of its own) go when their element
// changes or a question dialog opens, though the pointer stays where it is.
// WebKitGTK shows no tooltips to a session driven by WebDriver: a first run
// under the driver measures where the buttons are, a second run started as a
// person starts it is driven with the real pointer and read from the X windows.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { rmSync } from 'node:fs';
import { promisify } from 'node:util';
import { after, before, describe, test } from 'node:test';
import { eventually, sleep, startApp, startDisplay } from './support.mjs';
import { homeWithNotes, waitForPanel } from './panelSupport.mjs';
import { dialogs, startPlain } from './robustSupport.mjs';

const run = promisify(execFile);
const GONE_WITHIN_MS = 1000;

let home;
let places;  // page coordinates of the buttons, by name

before(async () => {
  home = homeWithNotes([{ id: 1, content: 'a note' }]);
  const app = await startApp({ home });
  try {
    await waitForPanel(app);
    places = await app.driver.executeScript(
      `const centre = (css) => { const r = document.querySelector(css).getBoundingClientRect();
                                 return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) }; };
       return { sortDirection: centre('.sort-dir-btn'), rowDelete: centre('.note-item-del') };`,
    );
  } finally {
    await app.stop({ keepHome: true });
  }
});

after(() => rmSync(home, { recursive: true, force: true }));

/** The program, started plainly on a display of its own, with helpers over its X windows. */
async function startPlainly() {
  const screen = await startDisplay();
  const program = startPlain({ home, display: screen.display });
  const x = async (command, ...args) =>
    (await run(command, args.map(String), { env: { ...process.env, DISPLAY: screen.display } })).stdout;
  const panel = await eventually(async () => {
    try {
      const id = (await x('xdotool', 'search', '--onlyvisible', '--name', '^Varu Notes$')).trim().split('\n')[0];
      const info = await x('xwininfo', '-id', id);
      const at = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)?.[1]);
      return { x: at('Absolute upper-left X'), y: at('Absolute upper-left Y') };
    } catch {
      return null;
    }
  }, 30000);
  assert.ok(panel, 'the panel is shown');
  await sleep(1500);  // the list is drawn
  return {
    display: screen.display,
    /** Rests the pointer on a button, as a hand coming to it does. */
    async pointAt(place) {
      for (let step = 4; step >= 0; step--) {
        await x('xdotool', 'mousemove', panel.x + place.x - step, panel.y + place.y);
        await sleep(60);
      }
    },
    click: () => x('xdotool', 'click', 1),
    key: (name) => x('xdotool', 'key', name),
    /** The tooltips on the screen: the program's viewable override-redirect windows at the root. */
    async tooltips() {
      const tree = await x('xwininfo', '-root', '-children');
      const found = [];
      for (const [, id] of tree.matchAll(/^\s+(0x[0-9a-f]+) .*\("varu-notes" "Varu-notes"\)/gim)) {
        try {
          const info = await x('xwininfo', '-id', id);
          if (/IsViewable/.test(info) && /Override Redirect State: yes/.test(info)) found.push(id);
        } catch { /* gone meanwhile */ }
      }
      return found;
    },
    async stop() {
      await program.kill();
      await screen.stop();
    },
  };
}

describe('a tooltip of the panel', () => {
  let shown;
  after(() => shown?.stop());

  for (const [name, button, act] of [
    ['goes when its element changes (the sort order switched)', 'sortDirection', async () => {}],
    ['goes when a question dialog opens, and none shows beside the dialog (a row\'s delete)', 'rowDelete', async (program) => {
      assert.ok(await eventually(async () => (await dialogs(program.display)).length === 1, 5000), 'the question is asked');
      // the sort button stays in sight above the dialog
      await program.pointAt(places.sortDirection);
    }],
  ]) {
    test(name, async () => {
      shown ??= await startPlainly();
      await shown.pointAt(places[button]);
      assert.ok(await eventually(async () => (await shown.tooltips()).length === 1, 5000), 'a tooltip is shown');
      await shown.click();
      await act(shown);
      const gone = await eventually(async () => (await shown.tooltips()).length === 0, GONE_WITHIN_MS);
      assert.ok(gone, `the tooltip is gone within ${GONE_WITHIN_MS} ms`);
      await sleep(1000);
      assert.deepEqual(await shown.tooltips(), [], 'and none comes while the pointer rests');
      if ((await dialogs(shown.display)).length > 0) await shown.key('Escape');
      // the pointer leaves, so the next case starts afresh
      await shown.pointAt({ x: 100, y: 450 });
    });
  }
});

// Typing at a person's speed goes on through a failed save: another program
// holding the database, or a full disk. Every key lands in the note being
// typed in (the failure shows in its title bar; the panel's message waits
// until the panel is shown and turned to, and is dropped once every key is
// written), and in notes.db once the fault has gone.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, unlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, test } from 'node:test';
import BetterSqlite3 from 'better-sqlite3';
import { IDENTIFIER, startApp } from './support.mjs';
import { clickAt, eventually, focus, noteRow, openNote, sleep } from './noteSupport.mjs';
import { panelXWindow, text } from './panelSupport.mjs';
import { startPlain } from './robustSupport.mjs';
import { failedState, messagesShown as messageCount, noteText } from './saveFailureSupport.mjs';
import { fillUp, mountSmallDisk, unmount } from './smallDisk.mjs';

// About 14 s of typing at 8 keys a second: xdotool's delay spans a key's
// press and release, so 250 ms gives a key every 125 ms.
const TYPED = 'a person types on while the notes database cannot be written and every key must land in this very note window ok';
const KEY_DELAY_MS = 250;
const FAULT_AFTER_MS = 2000;
const FAULT_FOR_MS = 10000;

let app;
let cleanUp = [];
afterEach(async () => {
  for (const step of cleanUp.reverse()) await step();
  cleanUp = [];
  app = undefined;
});

const shown = () => noteText(app);
const failedBadge = async () => (await failedState(app)) !== null;
const messagesShown = (message) => messageCount(app, message);

// The faults: each begins and ends as another program or a full disk would.
// The panel is closed to the tray during one and comes back with a second
// start; during the other it stays on screen beside the note, without the focus.
const FAULTS = [
  {
    name: 'another program holds the database with BEGIN EXCLUSIVE for 10 s, the panel closed',
    cause: 'dbError.locked',
    panelClosed: true,
    async prepare() {
      return { home: undefined };
    },
    begin() {
      const other = new BetterSqlite3(app.dbPath);
      other.exec('BEGIN EXCLUSIVE');
      cleanUp.push(() => other.open && other.close());
      return () => {
        other.exec('COMMIT');
        other.close();
      };
    },
  },
  {
    name: 'the disk holding the configuration folder is full for 10 s, the panel on screen',
    cause: 'dbError.full',
    panelClosed: false,
    async prepare(t) {
      const home = mkdtempSync(join(tmpdir(), 'varu-e2e-'));
      const configDir = join(home, '.config', IDENTIFIER);
      mkdirSync(configDir, { recursive: true });
      const refused = mountSmallDisk(configDir);
      if (refused) {
        rmSync(home, { recursive: true, force: true });
        t.skip(`mounting a tmpfs is not permitted here (${refused}); run as root to test a full disk`);
        return null;
      }
      cleanUp.push(() => {
        unmount(configDir);
        rmSync(home, { recursive: true, force: true });
      });
      return { home };
    },
    begin() {
      const filler = fillUp(app.configDir);
      return () => unlinkSync(filler);
    },
  },
];

describe('typing at a person\'s speed through a failure', () => {
  for (const fault of FAULTS) {
    test(`${fault.name}: every key is in the window, and in notes.db once the fault ends`, async (t) => {
      const prepared = await fault.prepare(t);
      if (!prepared) return;
      app = await startApp({ home: prepared.home });
      const running = app;
      cleanUp.push(() => running.stop({ keepHome: Boolean(prepared.home) }));
      const win = await openNote(app, { id: 1, content: '', x: 40, y: 100 });
      const panel = await panelXWindow(app);
      assert.ok(panel, 'the panel is shown');
      if (fault.panelClosed) {
        await app.xrun('wmctrl', ['-i', '-c', panel.id]);  // the window manager's close hides it
        assert.ok(await eventually(async () => !(await panelXWindow(app)), 5000), 'the panel is hidden');
      }
      await focus(app, win);
      await clickAt(app, win.x + 100, win.y + 120);

      const typing = app.x('type', '--delay', String(KEY_DELAY_MS), TYPED);
      await sleep(FAULT_AFTER_MS);
      const end = fault.begin();
      let failureShown = false;
      const deadline = Date.now() + FAULT_FOR_MS;
      while (Date.now() < deadline) {
        failureShown ||= await failedBadge();
        await sleep(250);
      }
      end();
      await typing;

      assert.ok(failureShown, 'the note\'s title bar showed the failure while it lasted');
      assert.equal(await shown(), TYPED, 'every key is in the note window');
      assert.ok(await eventually(() => noteRow(app)?.content === TYPED, 20000),
        `notes.db holds every key: ${JSON.stringify(noteRow(app)?.content)}`);

      // The panel said nothing while the note was typed in; by the time the
      // user turns to it every key is written, so it has nothing to say.
      const message = await text('zh-CN', 'alert.saveFailed', { cause: await text('zh-CN', fault.cause) });
      assert.equal(messagesShown(message), 0, 'no message box took the keyboard');
      assert.ok(await eventually(async () => !(await failedBadge()), 10000), 'the title bar is back to normal');
      if (fault.panelClosed) {
        // Starting the program again shows the running copy's panel.
        const later = startPlain({ home: app.home, display: app.display });
        assert.equal(await later.wait(15000), 0, later.stderr);
        assert.ok(await eventually(() => panelXWindow(app), 10000), 'the panel is shown');
      } else {
        await app.x('windowactivate', '--sync', panel.id);
      }
      await sleep(3000);
      assert.equal(messagesShown(message), 0, 'no message of a failure that is over');
    });
  }
});

// The web processes behind the pages are killed (as a crash or the kernel's
// memory killer would end them), all at once or only the note windows': the
// windows come back with their notes, the tray works again, and a crash loop
// ends with a message.
// The program runs without a driver: WebKitWebDriver ends its session when
// a page's process goes, so what the user sees is read from the X display,
// notes.db, the tray and the program's outputs.
import assert from 'node:assert/strict';
import BetterSqlite3 from 'better-sqlite3';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { homeWithNotes, text } from './panelSupport.mjs';
import { IDENTIFIER, eventually, sleep, startDisplay } from './support.mjs';
import { startTrayBus } from './traySupport.mjs';
import {
  answerDialog, dialogs, pixel, startPlain, webProcesses, webProcessesByAge, xdotool, xWindows,
} from './robustSupport.mjs';

// The program with one listed note and two note windows opened from the
// tray, and what the tests read of it.
function crashFixture() {
  let screen, tray, trayItem, copy, home;

  const dbPath = () => join(home, '.config', IDENTIFIER, 'notes.db');
  const logPath = () => join(home, '.local/share', IDENTIFIER, 'logs', 'Varu Notes.log');
  const logText = () => (existsSync(logPath()) ? readFileSync(logPath(), 'utf8') : '');
  const count = (text, part) => text.split(part).length - 1;
  const reloads = () => count(logText(), 'pages again');

  function rows() {
    const db = new BetterSqlite3(dbPath(), { readonly: true });
    try {
      return db.prepare('SELECT id, content FROM notes ORDER BY id').all();
    } finally {
      db.close();
    }
  }
  const content = (id) => rows().find((row) => row.id === id)?.content;

  const noteWindows = async () => (await xWindows(screen.display)).filter((w) => w.title.endsWith('便签') && w.mapped);

  // Types at the end of a note window's text with the real pointer and keyboard.
  async function typeInto(win, text) {
    await xdotool(screen.display, 'windowactivate', '--sync', win.id);
    await sleep(150);
    await xdotool(screen.display, 'mousemove', '--sync', win.x + 100, win.y + 120);
    await xdotool(screen.display, 'click', '1');
    await sleep(150);
    await xdotool(screen.display, 'key', 'ctrl+End');
    await xdotool(screen.display, 'type', '--delay', '20', text);
  }

  // The tray's "new". The panel rebuilds the menu on every render, so an
  // entry's id may be gone by the time it is clicked: ask again then.
  async function clickNew() {
    for (let attempt = 0; ; attempt++) {
      try {
        return await trayItem.click(1);
      } catch (e) {
        if (attempt >= 5) throw e;
        await sleep(200);
      }
    }
  }

  // Kills the web processes given (by default every one: the panel's and
  // the note windows') at once.
  async function killWebProcesses(pids = webProcesses(copy.child.pid)) {
    assert.ok(pids.length > 0, 'the program has web processes');
    for (const pid of pids) process.kill(pid, 'SIGKILL');
    assert.ok(await eventually(() => !webProcesses(copy.child.pid).some((pid) => pids.includes(pid)), 5000),
      'the web processes ended');
  }

  // How often the panel started and loaded `notes` notes from the database.
  const panelStarts = (notes) => count(copy.stderr, `[bootstrap] 首次 loadNotes: ok=true, notes=${notes}\n`);

  before(async () => {
    home = homeWithNotes([{ id: 1, content: 'listed note', pos_x: 700, pos_y: 500 }]);
    screen = await startDisplay();
    tray = await startTrayBus();
    copy = startPlain({ home, display: screen.display, env: { DBUS_SESSION_BUS_ADDRESS: tray.address } });
    trayItem = await tray.connect();
    assert.ok(await eventually(() => copy.stderr.includes('[App] render: notes=1, loading=false'), 30000), copy.stderr);
    await sleep(1500);  // the panel listens for "new-note" once it has rendered
    // Two notes from the tray, each in a window of its own and on the open-note list.
    for (const id of [2, 3]) {
      await clickNew();
      assert.ok(await eventually(async () => content(id) !== undefined && (await noteWindows()).length === id - 1, 15000),
        `note ${id} and its window`);
    }
    await sleep(1000);  // each note page puts itself on the open-note list as it starts
  });

  after(async () => {
    await copy?.kill();
    tray?.stop();
    await screen?.stop();
    if (home) rmSync(home, { recursive: true, force: true });
  });

  return {
    rows, content, noteWindows, typeInto, clickNew, killWebProcesses, panelStarts, reloads, logText,
    display: () => screen.display, program: () => copy,
  };
}

describe('a web process that ends unexpectedly', () => {
  const { rows, content, noteWindows, typeInto, clickNew, killWebProcesses, panelStarts, reloads, logText, display, program } =
    crashFixture();

  test('every page comes back with its note, without a second window, and saves again', async () => {
    const [second, third] = await noteWindows();
    await typeInto(second, 'saved before');
    assert.ok(await eventually(() => content(2) === 'saved before', 5000), 'saved before the crash');
    const before = { reloads: reloads(), starts: panelStarts(3) };

    await killWebProcesses();
    assert.ok(await eventually(() => reloads() === before.reloads + 1, 5000), logText());
    assert.match(logText(), /\[WARN\] the web process crashed; loading 3 pages again/);
    assert.ok(await eventually(() => panelStarts(3) === before.starts + 1, 30000), 'the panel started again with its 3 notes');

    // The open notes were reopened onto the windows that exist: none twice.
    await sleep(1500);
    assert.equal((await noteWindows()).length, 2, JSON.stringify(await xWindows(display())));
    assert.equal(webProcesses(program().child.pid).length, 2, 'one web process serves the panel again, one the note windows');

    // Each note window draws its note card again (a page that failed to come
    // back shows white or black), and its page is live, holding its note from
    // the database.
    for (const win of await noteWindows()) {
      const [r, g, b] = await pixel(display(), win.x + 20, win.y + 120);
      assert.ok(r > 230 && g > 210 && b < 180, `note card colour at ${win.id}: ${[r, g, b]}`);
    }
    await typeInto(second, ' and after');
    await typeInto(third, 'third after');
    assert.ok(await eventually(() => content(2) === 'saved before and after' && content(3) === 'third after', 5000),
      JSON.stringify(rows()));
  });

  test('the tray\'s "new" works again', async () => {
    await clickNew();
    assert.ok(await eventually(() => content(4) !== undefined, 10000), 'a new row');
    assert.ok(await eventually(async () => (await noteWindows()).length === 3, 10000), 'its window opened');
  });

  test('the third crash within a minute ends with a message instead of a reload', async () => {
    const before = reloads();
    await killWebProcesses();  // the second within the minute: still brought back
    assert.ok(await eventually(() => reloads() === before + 1, 5000));
    assert.ok(await eventually(() => webProcesses(program().child.pid).length === 2, 10000));
    await sleep(2000);

    await killWebProcesses();  // the third
    const shown = await answerDialog(display());
    assert.equal(shown.title, 'Varu Notes');
    assert.match(logText(), /\[ERROR\] the web process crashed 3 times within a minute/);
    // in the interface's language, which no page was left to give it by then
    assert.ok(logText().includes(`message box: ${await text('zh-CN', 'alert.pagesStopped')}\n`), logText());
    assert.equal(await program().wait(10000), 1, 'the program ended');
    assert.equal(reloads(), before + 1, 'no reload after the third crash');
    assert.deepEqual(await dialogs(display()), []);
  });
});

describe('the note windows\' web process ends alone', () => {
  const { content, noteWindows, typeInto, killWebProcesses, panelStarts, reloads, logText, display, program } =
    crashFixture();

  test('the note windows come back with their notes; the panel, in a process of its own, goes on', async () => {
    // The panel's process starts first; the note windows' beside it.
    const [panelProcess, notesProcess] = webProcessesByAge(program().child.pid);
    assert.ok(panelProcess && notesProcess, 'a web process for the panel and one for the note windows');
    const before = { reloads: reloads(), starts: panelStarts(3) };

    await killWebProcesses([notesProcess]);
    assert.ok(await eventually(() => reloads() === before.reloads + 1, 5000), logText());
    assert.match(logText(), /\[WARN\] the web process crashed; loading 2 pages again/);
    await sleep(1500);
    assert.equal(panelStarts(3), before.starts, 'the panel was not loaded again');
    assert.ok(webProcesses(program().child.pid).includes(panelProcess), 'the panel kept its process');
    assert.equal(webProcesses(program().child.pid).length, 2, 'the note windows share one new process');

    const windows = await noteWindows();
    assert.equal(windows.length, 2);
    for (const win of windows) {
      const [r, g, b] = await pixel(display(), win.x + 20, win.y + 120);
      assert.ok(r > 230 && g > 210 && b < 180, `note card colour at ${win.id}: ${[r, g, b]}`);
    }
    await typeInto(windows[0], 'after its process came back');
    assert.ok(await eventually(() => content(2) === 'after its process came back', 5000));
  });
});

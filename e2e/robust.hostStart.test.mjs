// Starting the program as a person does (from a menu or a terminal, no
// driver): a second start on the same configuration folder hands over to the
// running copy, copies with other homes stay apart, a copy killed with
// kill -9 does not stop the next start, a start-up failure is shown (or,
// without a display, printed), and the display backend is X11 wherever an X
// display is offered.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer as createNetServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, afterEach, before, describe, test } from 'node:test';
import { spawn } from 'node:child_process';
import { homeWithNotes } from './panelSupport.mjs';
import { IDENTIFIER, alive, eventually, sleep, startDisplay } from './support.mjs';
import { startTrayBus } from './traySupport.mjs';
import { activeWindow, answerDialog, dialogs, startPlain, webProcesses, windowColours, xdotool, xWindows } from './robustSupport.mjs';

describe('one running copy per configuration folder', () => {
  let screen, tray;
  const copies = [];
  const homes = [];

  const start = (home, args = []) => {
    const copy = startPlain({ home, display: screen.display, args, env: { DBUS_SESSION_BUS_ADDRESS: tray.address } });
    copies.push(copy);
    return copy;
  };
  const newHome = () => {
    const home = homeWithNotes([{ id: 1, content: 'kept note' }]);
    homes.push(home);
    return home;
  };
  const panels = async () => (await xWindows(screen.display)).filter((w) => w.title === 'Varu Notes' && w.width === 490);
  const rendered = (copy) => eventually(() => copy.stderr.includes('[App] render: notes=1, loading=false'), 30000);
  const dbFiles = (home) => ['notes.db', 'notes.db-wal', 'notes.db-shm'].map((name) => {
    try {
      const s = statSync(join(home, '.config', IDENTIFIER, name));
      return `${name} ${s.size} ${s.mtimeMs}`;
    } catch {
      return `${name} missing`;
    }
  });

  // Another program has the focus, as when a person starts the program again from a menu.
  let other;
  async function focusAnotherProgram() {
    other ??= spawn('xmessage', ['-geometry', '200x80+900+600', 'another program'],
      { env: { ...process.env, DISPLAY: screen.display }, stdio: 'ignore' });
    const id = await eventually(async () => (await xWindows(screen.display)).find((w) => w.title === 'xmessage')?.id, 10000);
    await xdotool(screen.display, 'windowactivate', '--sync', id);
    return Number(id);
  }

  before(async () => {
    screen = await startDisplay();
    tray = await startTrayBus();
  });

  afterEach(async () => {
    for (const copy of copies.splice(0)) await copy.kill();
    tray.watcher.items.length = 0;
  });

  after(async () => {
    other?.kill();
    tray?.stop();
    await screen?.stop();
    for (const home of homes) rmSync(home, { recursive: true, force: true });
  });

  test('a second start shows the running copy\'s panel, unminimised and focused, and ends without opening notes.db', async () => {
    const home = newHome();
    const first = start(home);
    assert.ok(await rendered(first), first.stderr);
    assert.equal((await tray.connect()) !== undefined, true);
    const [panel] = await panels();
    assert.ok(panel, 'the first copy shows its panel');

    // Minimised to the tray, with another program in front.
    await xdotool(screen.display, 'windowminimize', panel.id);
    assert.ok(await eventually(async () => !(await panels()).some((w) => w.mapped && !/HIDDEN/.test(w.state)), 5000),
      'the panel left the screen');
    const otherId = await focusAnotherProgram();
    assert.equal(await activeWindow(screen.display), otherId);
    const filesBefore = dbFiles(home);

    const second = start(home);
    assert.equal(await second.wait(10000), 0, second.stderr);
    assert.equal(second.stdout, '', 'the second start opened no log');
    assert.ok(await eventually(async () => {
      const shown = (await panels()).filter((w) => w.mapped);
      return shown.length === 1 && !/_NET_WM_STATE_HIDDEN/.test(shown[0].state)
        && (await activeWindow(screen.display)) === Number(shown[0].id);
    }, 5000), 'the first copy\'s panel is shown, unminimised and has the focus');
    assert.equal((await panels()).length, 1, 'no second panel');
    assert.equal(tray.watcher.items.length, 1, 'no second tray item');
    assert.deepEqual(dbFiles(home), filesBefore, 'notes.db untouched');
    assert.ok(first.running());
    assert.match(first.stdout, /a later start handed over \(activate\)/);
  });

  test('a second start with --autostart only ends', async () => {
    const home = newHome();
    const first = start(home);
    assert.ok(await rendered(first), first.stderr);
    const [panel] = await panels();
    await xdotool(screen.display, 'windowminimize', panel.id);
    assert.ok(await eventually(async () => !(await panels()).some((w) => w.mapped && !/HIDDEN/.test(w.state)), 5000));

    const second = start(home, ['--autostart']);
    assert.equal(await second.wait(10000), 0, second.stderr);
    await sleep(1000);
    assert.ok(!(await panels()).some((w) => w.mapped && !/HIDDEN/.test(w.state)), 'the panel stays in the tray');
    assert.ok(first.running());
    assert.match(first.stdout, /a later start handed over \(autostart\)/);
  });

  test('copies with different homes run side by side on one bus', async () => {
    const [one, two] = [start(newHome()), start(newHome())];
    assert.ok(await rendered(one), one.stderr);
    assert.ok(await rendered(two), two.stderr);
    assert.ok(await eventually(() => tray.watcher.items.length === 2, 10000), 'two tray items');
    assert.equal((await panels()).filter((w) => w.mapped).length, 2);
    assert.ok(one.running() && two.running());
  });

  test('a copy killed with kill -9 does not stop the next start, which then takes over the hand-overs', async () => {
    const home = newHome();
    const killed = start(home);
    assert.ok(await rendered(killed), killed.stderr);
    const helpers = webProcesses(killed.child.pid);
    process.kill(killed.child.pid, 'SIGKILL');
    await killed.ended;
    // Its web process notices and ends by itself.
    assert.ok(await eventually(() => helpers.every((pid) => !alive(pid)), 10000));

    const next = start(home);
    assert.ok(await rendered(next), `the next start runs: ${next.stderr}`);
    assert.match(next.stdout, /\[varu::host::window\]\[DEBUG\] window `main` loaded its page/);
    await sleep(1000);
    assert.ok(next.running());

    const third = start(home);
    assert.equal(await third.wait(10000), 0, third.stderr);
    assert.match(next.stdout, /a later start handed over \(activate\)/);
  });
});

describe('a start-up failure', () => {
  let screen;
  const homes = [];

  before(async () => {
    screen = await startDisplay();
  });

  after(async () => {
    await screen?.stop();
    for (const home of homes) rmSync(home, { recursive: true, force: true });
  });

  const blocked = (home, folder) => {
    mkdirSync(join(home, folder, '..'), { recursive: true });
    writeFileSync(join(home, folder), 'not a folder');
  };
  const failures = [
    {
      name: 'a file where the log folder belongs',
      block: (home) => blocked(home, `.local/share/${IDENTIFIER}/logs`),
      line: /error while running application: failed to initialise facility `log`/,
    },
    {
      name: 'a file where the configuration folder belongs',
      block: (home) => blocked(home, `.config/${IDENTIFIER}`),
      line: /error while running application: .*sql/,
    },
  ];
  for (const failure of failures) {
    test(`${failure.name} is shown in a message titled with the product name; answered, the program ends with 101`, async () => {
      const home = mkdtempSync(join(tmpdir(), 'varu-e2e-'));
      homes.push(home);
      failure.block(home);
      const copy = startPlain({ home, display: screen.display });
      assert.ok(await eventually(() => failure.line.test(copy.stderr), 15000), copy.stderr);
      assert.ok(await eventually(async () => (await dialogs(screen.display)).length === 1, 15000), 'the message is shown');
      assert.ok(copy.running(), 'the program waits for the message to be answered');
      const shown = await answerDialog(screen.display);
      assert.equal(shown.title, 'Varu Notes');
      assert.equal(await copy.wait(10000), 101);
      assert.deepEqual(await dialogs(screen.display), []);
      assert.equal((await xWindows(screen.display)).filter((w) => w.mapped).length, 0, 'nothing left on screen');
    });
  }

  test('without a display is only printed, and the program ends with 101 at once', async () => {
    const home = mkdtempSync(join(tmpdir(), 'varu-e2e-'));
    homes.push(home);
    const runtime = join(home, 'run');
    mkdirSync(runtime, { mode: 0o700 });
    const copy = startPlain({ home, display: undefined, env: { DISPLAY: undefined, GDK_BACKEND: undefined, XDG_RUNTIME_DIR: runtime } });
    assert.equal(await copy.wait(20000), 101, copy.stderr);
    assert.match(copy.stderr, /cannot open display/);
  });
});

/**
 * A Wayland socket that never answers, in its own runtime folder: a client
 * that connects to it waits there for ever; `connected` says whether one did.
 */
async function silentWayland(runtime) {
  mkdirSync(runtime, { recursive: true, mode: 0o700 });
  const name = 'wayland-varu-test';
  const clients = [];
  const server = createNetServer((socket) => { clients.push(socket); });
  await new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(join(runtime, name), done);
  });
  return {
    env: { XDG_RUNTIME_DIR: runtime, WAYLAND_DISPLAY: name, XDG_SESSION_TYPE: 'wayland', GDK_BACKEND: undefined },
    connected: () => clients.length > 0,
    close() {
      for (const socket of clients) socket.destroy();
      server.close();
    },
  };
}

describe('a first start and the display backend', () => {
  let screen;
  const homes = [];
  const copies = [];
  const sockets = [];

  before(async () => {
    screen = await startDisplay();
  });

  afterEach(async () => {
    for (const copy of copies.splice(0)) await copy.kill();
    for (const socket of sockets.splice(0)) socket.close();
  });

  after(async () => {
    await screen?.stop();
    for (const home of homes) rmSync(home, { recursive: true, force: true });
  });

  /** A plain start from an empty home; `waylandSession` adds a silent Wayland compositor to the session. */
  const start = async ({ waylandSession = true, env = {} } = {}) => {
    const home = mkdtempSync(join(tmpdir(), 'varu-e2e-'));
    homes.push(home);
    const wayland = waylandSession ? await silentWayland(join(home, 'run')) : undefined;
    if (wayland) sockets.push(wayland);
    const copy = startPlain({ home, display: screen.display, env: { GDK_BACKEND: undefined, ...wayland?.env, ...env } });
    copies.push(copy);
    return { home, copy, wayland };
  };
  const panelWindow = async () =>
    (await xWindows(screen.display)).find((w) => w.title === 'Varu Notes' && w.mapped && w.width === 490 && w.height === 640);
  const panelShown = async () => (await panelWindow()) !== undefined;
  // The page drawn in it: its web process has opened its display too.
  const panelPainted = async () => {
    const panel = await panelWindow();
    return panel !== undefined && (await windowColours(screen.display, panel.id)) > 16;
  };

  test('shows the panel at 490 x 640, makes notes.db and writes the log, every line in its format', async () => {
    const { home, copy } = await start({ waylandSession: false });
    assert.ok(await eventually(panelShown, 30000), `no panel: ${copy.stderr}`);
    assert.ok(statSync(join(home, '.config', IDENTIFIER, 'notes.db')).isFile());
    const log = join(home, '.local/share', IDENTIFIER, 'logs', 'Varu Notes.log');
    assert.ok(await eventually(() => existsSync(log) && statSync(log).size > 0, 10000), 'the log is written');
    const lines = readFileSync(log, 'utf8').split('\n').filter((line) => line !== '');
    assert.ok(lines.length > 0);
    for (const line of lines) {
      assert.match(line, /^\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[[^\]]+\]\[(ERROR|WARN|INFO|DEBUG|TRACE)\] /);
    }
    assert.ok(copy.running(), `the program ended by itself: ${copy.stderr}`);
  });

  test('in a Wayland session with an X display is X11: the panel shows there and the compositor is never asked', async () => {
    const { copy, wayland } = await start();
    assert.ok(await eventually(panelPainted, 30000), `no panel page on the X display: ${copy.stderr}`);
    assert.equal(wayland.connected(), false, 'the program spoke to the Wayland compositor');
    assert.ok(copy.running(), copy.stderr);
  });

  for (const c of [
    { name: 'without an X display', env: { DISPLAY: undefined } },
    { name: 'with GDK_BACKEND=wayland', env: { GDK_BACKEND: 'wayland' } },
  ]) {
    test(`is Wayland ${c.name}: the program goes to the compositor rather than giving up`, async () => {
      const { copy, wayland } = await start({ env: c.env });
      assert.ok(await eventually(() => wayland.connected(), 10000), `the compositor was never asked: ${copy.stderr}`);
    });
  }
});

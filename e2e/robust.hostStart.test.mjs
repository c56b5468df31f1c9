// Starting the program as a person does (from a menu or a terminal, no
// driver): a second start on the same configuration folder hands over to the
// running copy, copies with other homes stay apart, a copy killed with
// kill -9 does not stop the next start, and a start-up failure is shown.
import assert from 'node:assert/strict';
import { mkdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, afterEach, before, describe, test } from 'node:test';
import { spawn } from 'node:child_process';
import { homeWithNotes } from './panelSupport.mjs';
import { IDENTIFIER, alive, eventually, sleep, startDisplay } from './support.mjs';
import { startTrayBus } from './traySupport.mjs';
import { activeWindow, answerDialog, dialogs, startPlain, webProcesses, xdotool, xWindows } from './robustSupport.mjs';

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
  let screen, home;

  before(async () => {
    screen = await startDisplay();
  });

  after(async () => {
    await screen?.stop();
    if (home) rmSync(home, { recursive: true, force: true });
  });

  test('is shown in a message titled with the product name; answered, the program ends with 101', async () => {
    home = homeWithNotes([]);
    // A file where the log folder belongs.
    mkdirSync(join(home, '.local/share', IDENTIFIER), { recursive: true });
    writeFileSync(join(home, '.local/share', IDENTIFIER, 'logs'), 'not a folder');
    const copy = startPlain({ home, display: screen.display });
    const line = 'error while running application: failed to initialise facility `log`';
    assert.ok(await eventually(() => copy.stderr.includes(line), 15000), copy.stderr);
    assert.ok(await eventually(async () => (await dialogs(screen.display)).length === 1, 15000), 'the message is shown');
    assert.ok(copy.running(), 'the program waits for the message to be answered');
    const shown = await answerDialog(screen.display);
    assert.equal(shown.title, 'Varu Notes');
    assert.equal(await copy.wait(10000), 101);
    assert.deepEqual(await dialogs(screen.display), []);
    assert.equal((await xWindows(screen.display)).filter((w) => w.mapped).length, 0, 'nothing left on screen');
  });
});

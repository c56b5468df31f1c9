// The panel minimised to the tray and brought back by the tray: its panel item
// and a click on the icon each show it, not minimised and focused, every time;
// under the driver and, since the driver may change the timing, without it.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { rmSync } from 'node:fs';
import { after, afterEach, describe, test } from 'node:test';
import { promisify } from 'node:util';
import { execFile } from 'node:child_process';
import { displayEnv, eventually, executable, sleep, startApp, startDisplay } from './support.mjs';
import { startTrayBus } from './traySupport.mjs';
import { openNote } from './noteSupport.mjs';
import { homeWithNotes } from './panelSupport.mjs';

const run = promisify(execFile);
const TRIES = 4;

/** What the window manager and the X server say about one window of `display`. */
function xLooks(display) {
  const env = { ...process.env, DISPLAY: display };
  const xrun = async (command, args) => (await run(command, args.map(String), { env })).stdout;
  return {
    xrun,
    async viewable(id) {
      try {
        return /IsViewable/.test(await xrun('xwininfo', ['-id', id]));
      } catch {
        return false;
      }
    },
    async hiddenState(id) {
      try {
        return /_NET_WM_STATE_HIDDEN/.test(await xrun('xprop', ['-id', id, '_NET_WM_STATE']));
      } catch {
        return false;
      }
    },
    async active() {
      const text = await xrun('xprop', ['-root', '_NET_ACTIVE_WINDOW']);
      return Number(/0x[0-9a-f]+/i.exec(text)?.[0] ?? 0);
    },
    async panelId() {
      const list = await xrun('xprop', ['-root', '-notype', '_NET_CLIENT_LIST']);
      for (const id of list.match(/0x[0-9a-f]+/gi) ?? []) {
        const name = await xrun('xprop', ['-id', id, '-notype', '_NET_WM_NAME']).catch(() => '');
        const info = await xrun('xwininfo', ['-id', id]).catch(() => '');
        if (name.includes('"Varu Notes"') && /Width:\s+490/.test(info)) return id;
      }
      return null;
    },
  };
}

/**
 * Minimises the panel (the page sends it to the tray), brings it back with
 * `bringBack`, and asserts that it is shown, not minimised, focused, and
 * still shown a moment later (the fault hid it again right after showing).
 */
async function minimiseAndBringBack(x, panelId, bringBack, what) {
  await x.xrun('xdotool', ['windowminimize', panelId]);
  assert.ok(await eventually(async () => !(await x.viewable(panelId)), 10000), `${what}: the minimised panel goes to the tray`);
  await sleep(300);
  await bringBack();
  assert.ok(await eventually(() => x.viewable(panelId), 5000), `${what}: the panel is shown`);
  await sleep(1000);
  assert.ok(await x.viewable(panelId), `${what}: the panel is still shown a moment later`);
  assert.equal(await x.hiddenState(panelId), false, `${what}: the panel is not minimised`);
  assert.equal(await x.active(), Number(panelId), `${what}: the panel has the focus`);
}

describe('the tray after a minimise', () => {
  let tray, app;
  afterEach(async () => {
    await app?.stop();
    tray?.stop();
    app = tray = undefined;
  });

  test('the panel item and the icon show the moved panel, with a note window open, each time', async () => {
    tray = await startTrayBus();
    app = await startApp({ env: { DBUS_SESSION_BUS_ADDRESS: tray.address } });
    const t = await tray.connect();
    await openNote(app, { id: 1, x: 900, y: 100 });
    await app.switchToPanel();
    const x = xLooks(app.display);
    const panelId = await eventually(() => x.panelId());
    assert.ok(panelId, 'the panel window');
    await app.x('windowmove', panelId, 40, 60);
    await sleep(500);
    for (let i = 0; i < TRIES; i++) {
      await minimiseAndBringBack(x, panelId, () => t.click(0), `panel item, try ${i + 1}`);
      await minimiseAndBringBack(x, panelId, () => t.item.methods.Activate(0, 0), `icon click, try ${i + 1}`);
    }
  });
});

describe('the tray after a minimise, without the driver', () => {
  let tray, screen, program, home;
  after(async () => {
    if (program && program.exitCode === null) {
      const gone = new Promise((done) => program.once('exit', done));
      program.kill('SIGTERM');
      await Promise.race([gone, sleep(5000)]);
      if (program.exitCode === null) program.kill('SIGKILL');
    }
    await screen?.stop();
    tray?.stop();
    if (home) rmSync(home, { recursive: true, force: true });
  });

  test('the panel item shows the panel each time', async () => {
    tray = await startTrayBus();
    screen = await startDisplay();
    home = homeWithNotes([{ id: 1, content: 'listed' }]);
    const env = displayEnv(screen.display, home, { DBUS_SESSION_BUS_ADDRESS: tray.address });
    program = spawn(executable, [], { env, stdio: 'ignore' });
    const t = await tray.connect();
    const x = xLooks(screen.display);
    const panelId = await eventually(() => x.panelId(), 20000);
    assert.ok(panelId, 'the panel window');

    // The tray's "new" is answered once the panel has started: a note window opens.
    const clients = async () => ((await x.xrun('xprop', ['-root', '-notype', '_NET_CLIENT_LIST'])).match(/0x[0-9a-f]+/gi) ?? []).length;
    assert.ok(await eventually(async () => {
      if ((await clients()) > 1) return true;
      await t.click(1);
      await sleep(1500);
      return (await clients()) > 1;
    }, 40000), 'a note window opened from the tray');

    await x.xrun('xdotool', ['windowmove', panelId, 40, 60]);
    await sleep(500);
    for (let i = 0; i < TRIES; i++) await minimiseAndBringBack(x, panelId, () => t.click(0), `try ${i + 1}`);
  });
});

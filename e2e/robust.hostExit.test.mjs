// How the program ends, as the one that started it sees it: asked to end by
// a signal, it goes through its exit sequence and then ends by that same
// signal; the tray's quit ends it with status 0; and a page that never lets
// go of its exit does not keep the process.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { after, afterEach, before, describe, test } from 'node:test';
import { homeWithNotes } from './panelSupport.mjs';
import { alive, eventually, inPage, startApp, startDisplay } from './support.mjs';
import { startTrayBus } from './traySupport.mjs';
import { startPlain, webProcesses } from './robustSupport.mjs';

describe('a program started plain', () => {
  let screen, tray;
  const copies = [];
  const homes = [];

  before(async () => {
    screen = await startDisplay();
    tray = await startTrayBus();
  });

  afterEach(async () => {
    for (const copy of copies.splice(0)) await copy.kill();
    tray.watcher.items.length = 0;
  });

  after(async () => {
    tray?.stop();
    await screen?.stop();
    for (const home of homes) rmSync(home, { recursive: true, force: true });
  });

  /** Starts a copy on its own home and waits until its panel has rendered the list. */
  async function startRendered() {
    const home = homeWithNotes([{ id: 1, content: 'kept note' }]);
    homes.push(home);
    const copy = startPlain({ home, display: screen.display, env: { DBUS_SESSION_BUS_ADDRESS: tray.address } });
    copies.push(copy);
    assert.ok(await eventually(() => copy.stderr.includes('[App] render: notes=1, loading=false'), 30000), copy.stderr);
    return copy;
  }

  for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
    test(`asked to end by ${signal} ends by ${signal}, its web processes with it`, async () => {
      const copy = await startRendered();
      const helpers = webProcesses(copy.child.pid);
      assert.ok(helpers.length > 0, 'the program runs its pages in web processes');
      process.kill(copy.child.pid, signal);  // the program alone, as a session manager or a terminal does
      assert.notEqual(await copy.wait(15000), undefined, 'still running');
      assert.equal(copy.signal, signal, `ended with status ${copy.status}: ${copy.stderr}`);
      assert.ok(await eventually(() => helpers.every((pid) => !alive(pid)), 10000), 'a web process outlived the program');
    });
  }

  test('the tray\'s quit ends it with status 0', async () => {
    const copy = await startRendered();
    const item = await tray.connect();
    await item.click(2);
    assert.equal(await copy.wait(15000), 0, copy.stderr);
    assert.equal(copy.signal, null);
  });
});

describe('a page whose exit hook never settles', () => {
  let app;
  after(async () => { await app?.stop(); });

  test('does not keep the process once it is asked to end', async () => {
    app = await startApp();
    await app.switchToPanel();
    const set = await inPage(app.driver, `async () => {
      const hook = () => new Promise(() => {});
      // The page's own start-up may set its hook later; that assignment is ignored.
      Object.defineProperty(window, '__VARU_BEFORE_CLOSE__', { get: () => hook, set: () => {}, configurable: true });
    }`);
    assert.ok('ok' in set, set.err);
    process.kill(app.pid, 'SIGTERM');
    assert.ok(await eventually(() => !alive(app.pid), 15000), 'the process waits for the page for ever');
  });
});

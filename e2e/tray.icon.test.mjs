// The tray icon of the real program on a private session bus, with a test
// StatusNotifierWatcher, while a WebDriver session watches the panel page.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import dbus from 'dbus-next';
import { eventually, inPage, startApp } from './support.mjs';
import { startTrayBus } from './traySupport.mjs';

describe('the tray icon', () => {
  let tray, app, item, menu;

  before(async () => {
    tray = await startTrayBus();
    app = await startApp({ env: { DBUS_SESSION_BUS_ADDRESS: tray.address } });
    ({ item, menu } = await tray.connect());
  });

  after(async () => {
    await app?.stop();
    tray?.stop();
  });

  async function entries() {
    const [, layout] = await menu.GetLayout(0, -1, []);
    return layout[2].map((child) => ({ id: child.value[0], label: child.value[1].label?.value }));
  }

  async function tooltip() {
    return (await item.properties.Get('org.kde.StatusNotifierItem', 'ToolTip')).value[2];
  }

  test('registers with its tooltip, icon and the three start-up items', async () => {
    assert.equal(await tooltip(), 'Varu Notes');
    const [pixmap] = (await item.properties.Get('org.kde.StatusNotifierItem', 'IconPixmap')).value;
    assert.deepEqual([pixmap[0], pixmap[1], pixmap[2].length], [32, 32, 32 * 32 * 4]);
    assert.deepEqual((await entries()).map((e) => e.label), ['打开管理面板', '新建便签', '退出']);
  });

  test('"new" broadcasts new-note to the pages', async () => {
    const listening = await inPage(app.driver, `async (ipc) => {
      window.__newNote = [];
      const handler = ipc.registerCallback((e) => window.__newNote.push(e.payload));
      return ipc.invoke('plugin:event|listen', { event: 'new-note', target: { kind: 'Any' }, handler });
    }`);
    assert.ok(listening.ok, listening.err);
    const [, newItem] = await entries();
    await menu.Event(newItem.id, 'clicked', new dbus.Variant('i', 0), 0);
    const received = await eventually(() => app.driver.executeScript('return window.__newNote.length ? window.__newNote : null'));
    assert.deepEqual(received, [null]);
  });

  test('Activate shows the hidden panel', async () => {
    await inPage(app.driver, `async (ipc) => ipc.invoke('minimize_to_tray', {})`);
    const hidden = await eventually(async () => (await inPage(app.driver, `async (ipc) => ipc.invoke('plugin:window|is_visible', {})`)).ok === false);
    assert.ok(hidden, 'minimize_to_tray hides the panel');
    await item.methods.Activate(0, 0);
    const shown = await eventually(async () => (await inPage(app.driver, `async (ipc) => ipc.invoke('plugin:window|is_visible', {})`)).ok === true);
    assert.ok(shown, 'Activate shows the panel again');
  });

  test('update_tray_menu changes the texts and the tooltip', async () => {
    const answer = await inPage(app.driver, `async (ipc) => ipc.invoke('update_tray_menu',
      { panelText: 'Open Panel', newText: 'New Note', quitText: 'Quit', tooltip: 'Varu Notes!' })`);
    assert.deepEqual(answer, { ok: null });
    assert.deepEqual((await entries()).map((e) => e.label), ['Open Panel', 'New Note', 'Quit']);
    assert.equal(await tooltip(), 'Varu Notes!');
    const missing = await inPage(app.driver, `async (ipc) => ipc.invoke('update_tray_menu', { panelText: 'a', newText: 'b', quitText: 'c' })`);
    assert.deepEqual(missing, {
      err: 'invalid args `tooltip` for command `update_tray_menu`: command update_tray_menu missing required key tooltip',
    });
    assert.deepEqual((await entries()).map((e) => e.label), ['Open Panel', 'New Note', 'Quit']);
  });
});

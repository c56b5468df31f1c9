// The tray icon of the real program on a private session bus, with a test
// StatusNotifierWatcher, while a WebDriver session watches the panel page.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import dbus from 'dbus-next';
import { IDENTIFIER, alive, eventually, inPage, startApp } from './support.mjs';
import { panelXWindow } from './panelSupport.mjs';
import { startTrayBus } from './traySupport.mjs';

const run = promisify(execFile);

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
    // An item without the "enabled" property is enabled.
    return layout[2].map((child) => ({ id: child.value[0], label: child.value[1].label?.value, enabled: child.value[1].enabled?.value ?? true }));
  }

  async function tooltip() {
    return (await item.properties.Get('org.kde.StatusNotifierItem', 'ToolTip')).value[2];
  }

  test('registers with its tooltip, icon and the three start-up items', async () => {
    assert.equal(await tooltip(), 'Varu Notes');
    const [pixmap] = (await item.properties.Get('org.kde.StatusNotifierItem', 'IconPixmap')).value;
    assert.deepEqual([pixmap[0], pixmap[1], pixmap[2].length], [32, 32, 32 * 32 * 4]);
    assert.deepEqual((await entries()).map((e) => [e.label, e.enabled]), [['打开管理面板', true], ['新建便签', true], ['退出', true]]);
    assert.equal(tray.watcher.items.length, 1, 'one item');
  });

  test('names its icon from the icon theme it puts the icon in, at every size, beside the pixmap', async () => {
    const get = async (name) => (await item.properties.Get('org.kde.StatusNotifierItem', name)).value;
    // a first start puts the icon into the theme beside start-up, then names it
    assert.ok(await eventually(async () => (await get('IconName')) !== '', 10000), 'the icon is named');
    const name = await get('IconName');
    const themes = await get('IconThemePath');
    assert.equal(name, IDENTIFIER);
    assert.equal(themes, join(app.home, '.local', 'share', 'icons'));
    // where a tray looks the name up in the hicolor theme: a picture of each size
    for (const size of [16, 32, 48, 64, 128, 256, 512]) {
      const file = join(themes, 'hicolor', `${size}x${size}`, 'apps', `${name}.png`);
      assert.ok(existsSync(file), `${file} is there`);
      const { stdout } = await run('identify', ['-format', '%m %wx%h', file]);
      assert.equal(stdout, `PNG ${size}x${size}`);
    }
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

  const panelVisible = async () => (await inPage(app.driver, `async (ipc) => ipc.invoke('plugin:window|is_visible', {})`)).ok;
  const hidings = [
    { name: 'sent to the tray by the page', hide: () => inPage(app.driver, `async (ipc) => ipc.invoke('minimize_to_tray', {})`) },
    // What the title bar's close button sends: the panel is hidden, not destroyed, and the program goes on.
    { name: 'closed by the window manager', hide: async () => app.xrun('wmctrl', ['-i', '-c', (await panelXWindow(app)).id]) },
  ];
  for (const { name, hide } of hidings) {
    test(`Activate shows the panel ${name}`, async () => {
      const handle = await app.driver.getWindowHandle();
      await hide();
      assert.ok(await eventually(async () => (await panelVisible()) === false), 'the panel is hidden');
      assert.equal(await panelXWindow(app), undefined, 'the panel left the screen');
      assert.ok(alive(app.pid), 'the program goes on');
      assert.ok((await app.driver.getAllWindowHandles()).includes(handle), 'the panel was destroyed, not hidden');
      await item.methods.Activate(0, 0);
      assert.ok(await eventually(async () => (await panelVisible()) === true), 'Activate shows the panel again');
      assert.ok(await eventually(async () => (await panelXWindow(app)) !== undefined, 5000), 'the panel is on the screen');
    });
  }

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

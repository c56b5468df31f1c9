// A private session bus with a test StatusNotifierWatcher, and a client for
// the program's tray item and its menu on that bus.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import dbus from 'dbus-next';
import { eventually } from './support.mjs';

const { Interface } = dbus.interface;

export class Watcher extends Interface {
  constructor() {
    super('org.kde.StatusNotifierWatcher');
    this.items = [];
  }
  RegisterStatusNotifierItem(service) {
    this.items.push(service);
  }
  RegisterStatusNotifierHost() {}
  get IsStatusNotifierHostRegistered() { return true; }
  get ProtocolVersion() { return 0; }
  get RegisteredStatusNotifierItems() { return this.items; }
}
Watcher.configureMembers({
  methods: {
    RegisterStatusNotifierItem: { inSignature: 's', outSignature: '' },
    RegisterStatusNotifierHost: { inSignature: 's', outSignature: '' },
  },
  properties: {
    IsStatusNotifierHostRegistered: { signature: 'b', access: 'read' },
    ProtocolVersion: { signature: 'i', access: 'read' },
    RegisteredStatusNotifierItems: { signature: 'as', access: 'read' },
  },
});

export async function startBus() {
  const dir = mkdtempSync(join(tmpdir(), 'varu-bus-'));
  const address = `unix:path=${join(dir, 'bus')}`;
  const daemon = spawn('dbus-daemon', ['--session', '--nofork', '--nopidfile', `--address=${address}`, '--print-address=1'],
    { stdio: ['ignore', 'pipe', 'ignore'] });
  await new Promise((done) => daemon.stdout.once('data', done));
  return { address, stop: () => { daemon.kill(); rmSync(dir, { recursive: true, force: true }); } };
}


/**
 * Starts a bus with a watcher; `connect()` (after the program started with
 * env DBUS_SESSION_BUS_ADDRESS = bus.address) answers the registered item:
 * its labels, tooltip, and a way to click a menu entry.
 */
export async function startTrayBus() {
  const bus = await startBus();
  const client = dbus.sessionBus({ busAddress: bus.address });
  const watcher = new Watcher();
  client.export('/StatusNotifierWatcher', watcher);
  await client.requestName('org.kde.StatusNotifierWatcher', 0);
  return {
    address: bus.address,
    client,
    watcher,
    async connect() {
      const service = await eventually(() => watcher.items[0]);
      if (!service) throw new Error('the tray item did not register');
      const name = service.startsWith('/') ? undefined : service;
      const object = await client.getProxyObject(name, '/StatusNotifierItem');
      const item = {
        methods: object.getInterface('org.kde.StatusNotifierItem'),
        properties: object.getInterface('org.freedesktop.DBus.Properties'),
      };
      const menuPath = (await item.properties.Get('org.kde.StatusNotifierItem', 'Menu')).value;
      const menu = (await client.getProxyObject(name, menuPath)).getInterface('com.canonical.dbusmenu');
      return {
        item,
        menu,
        async entries() {
          const [, layout] = await menu.GetLayout(0, -1, []);
          return layout[2].map((child) => ({ id: child.value[0], label: child.value[1].label?.value }));
        },
        async tooltip() {
          return (await item.properties.Get('org.kde.StatusNotifierItem', 'ToolTip')).value[2];
        },
        async click(index) {
          const entry = (await this.entries())[index];
          await menu.Event(entry.id, 'clicked', new dbus.Variant('i', 0), 0);
        },
      };
    },
    stop() {
      client.disconnect();
      bus.stop();
    },
  };
}

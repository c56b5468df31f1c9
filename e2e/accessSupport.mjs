// A screen reader's view of the program: a private session bus with the
// accessibility bus (at-spi-bus-launcher and its registry) on the test's X
// display, and a small AT-SPI client that lists what the program exposes.
import { execFile, spawn } from 'node:child_process';
import { resolve } from 'node:path';
import { promisify } from 'node:util';
import { sleep } from './support.mjs';
import { startBus } from './traySupport.mjs';

const run = promisify(execFile);
const LAUNCHER = '/usr/libexec/at-spi-bus-launcher';
// Debian's python3-pyatspi is installed for the system's interpreter.
const PYTHON = '/usr/bin/python3';

/**
 * Starts the buses; pass `env` to startApp (the program then loads its
 * accessibility bridge) and `beforeStart` to start the accessibility bus on
 * the program's display before its first window. `stop()` ends them.
 */
export async function startAccessibility() {
  const bus = await startBus();
  let launcher = null;
  let display = null;
  return {
    env: { NO_AT_BRIDGE: undefined, DBUS_SESSION_BUS_ADDRESS: bus.address },
    async beforeStart(givenDisplay) {
      display = givenDisplay;
      // Its own process group, so its bus daemon and registry end with it.
      launcher = spawn(LAUNCHER, ['--launch-immediately'], {
        env: { ...process.env, DISPLAY: display, DBUS_SESSION_BUS_ADDRESS: bus.address },
        stdio: 'ignore', detached: true,
      });
      // The launcher names its bus on the session bus once it is up.
      for (let i = 0; i < 100; i++) {
        const { stdout } = await run('dbus-send', ['--session', '--print-reply', '--dest=org.freedesktop.DBus',
          '/org/freedesktop/DBus', 'org.freedesktop.DBus.NameHasOwner', 'string:org.a11y.Bus'],
        { env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address } }).catch(() => ({ stdout: '' }));
        if (/boolean true/.test(stdout)) break;
        await sleep(50);
      }
    },
    /** The program's accessible tree: [{depth, role, name, states}] in reading order. */
    async tree(pid) {
      const { stdout } = await run(PYTHON, [resolve(import.meta.dirname, 'atspiTree.py'), String(pid)], {
        env: { ...process.env, DISPLAY: display, DBUS_SESSION_BUS_ADDRESS: bus.address },
        maxBuffer: 16 * 1024 * 1024,
      });
      return JSON.parse(stdout);
    },
    stop() {
      if (launcher?.pid) {
        try { process.kill(-launcher.pid, 'SIGTERM'); } catch { /* already gone */ }
      }
      bus.stop();
    },
  };
}

// The program started the way a desktop starts it, without a driver: on a
// display of its own, from a home folder, in a process group of its own so
// that its web processes end with it.
import { spawn } from 'node:child_process';
import { executable, sleep } from '../e2e/support.mjs';

/** The environment of a run on `display` from `home`, without the caller's session. */
export function displayEnv(display, home, extra = {}) {
  const env = { ...process.env, HOME: home, DISPLAY: display, NO_AT_BRIDGE: '1', DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent', ...extra };
  delete env.XDG_CONFIG_HOME;
  delete env.XDG_DATA_HOME;
  delete env.WAYLAND_DISPLAY;
  return env;
}

export function startProgram(env) {
  return spawn(executable, [], { env, stdio: 'ignore', detached: true });
}

/** Asks the program's group to end, then ends what is left of it. */
export async function stopProgram(program) {
  try { process.kill(-program.pid, 'SIGTERM'); } catch { /* gone */ }
  await sleep(1500);
  try { process.kill(-program.pid, 'SIGKILL'); } catch { /* gone */ }
}

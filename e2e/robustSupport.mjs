// Helpers of the robust tests of the host: the program's own processes, copies of
// the program started the plain way (as a menu or a terminal starts it),
// and the program's error message on the X display.
import { execFile, spawn } from 'node:child_process';
import { constants } from 'node:os';
import { promisify } from 'node:util';
import { children } from '../bench/processStats.mjs';
import { displayEnv, eventually, executable } from './support.mjs';

const run = promisify(execFile);

/** The program's web processes (the kernel cuts the name to 15 characters). */
export function webProcesses(programPid) {
  return children(programPid).filter((p) => p.name === 'WebKitWebProces').map((p) => p.pid);
}

/** The program's web processes, the one started first first. */
export function webProcessesByAge(programPid) {
  return children(programPid).filter((p) => p.name === 'WebKitWebProces').sort((a, b) => a.started - b.started).map((p) => p.pid);
}

/**
 * Starts the program without a driver on `display`, as a person would, with
 * HOME `home`. Answers the child, its collected outputs and its end.
 */
export function startPlain({ home, display, args = [], env = {} }) {
  const fullEnv = displayEnv(display, home, env);
  // A group of its own, so that its web and network processes end with it.
  const child = spawn(executable, args, { env: fullEnv, cwd: home, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  const copy = { child, stdout: '', stderr: '', status: undefined };
  child.stdout.on('data', (chunk) => { copy.stdout += chunk; });
  child.stderr.on('data', (chunk) => { copy.stderr += chunk; });
  // `status` as a shell gives it (128 plus the number of the signal that ended it); `signal` names that signal.
  copy.ended = new Promise((done) => child.once('exit', (code, signal) => {
    copy.signal = signal;
    copy.status = code ?? 128 + (constants.signals[signal] ?? 0);
    done(copy.status);
  }));
  copy.running = () => copy.status === undefined;
  /** The status once it ended within `ms`, or undefined. */
  copy.wait = (ms) => Promise.race([copy.ended, new Promise((done) => setTimeout(done, ms))]);
  copy.kill = async (signal = 'SIGTERM') => {
    if (!copy.running()) return;
    try { process.kill(-child.pid, signal); } catch { /* gone */ }
    if ((await copy.wait(3000)) === undefined) {
      try { process.kill(-child.pid, 'SIGKILL'); } catch { /* gone */ }
      await copy.ended;
    }
  };
  return copy;
}

async function xrun(display, command, args) {
  const { stdout } = await run(command, args.map(String), { env: { ...process.env, DISPLAY: display } });
  return stdout;
}

/** The ids of the windows the window manager manages on `display`. */
async function managedWindowIds(display) {
  try {
    const list = await xrun(display, 'xprop', ['-root', '-notype', '_NET_CLIENT_LIST']);
    return list.match(/0x[0-9a-f]+/gi) ?? [];
  } catch {
    return [];
  }
}

/** The mapped windows the window manager holds as dialogs, with their titles. */
export async function dialogs(display) {
  const out = [];
  for (const id of await managedWindowIds(display)) {
    try {
      const props = await xrun(display, 'xprop', ['-id', id, '-notype', '_NET_WM_NAME', '_NET_WM_WINDOW_TYPE', 'WM_STATE']);
      if (!/_NET_WM_WINDOW_TYPE_DIALOG/.test(props) || !/window state: Normal/.test(props)) continue;
      const title = /_NET_WM_NAME = "((?:[^"\\]|\\.)*)"/.exec(props)?.[1] ?? '';
      out.push({ id, title });
    } catch { /* gone meanwhile */ }
  }
  return out;
}

/** Waits for the program's one dialog, then answers it with Return as a person would. */
export async function answerDialog(display, timeoutMs = 20000) {
  const found = await eventually(async () => (await dialogs(display))[0], timeoutMs);
  if (!found) throw new Error('no dialog appeared');
  await xrun(display, 'xdotool', ['windowactivate', '--sync', found.id]);
  await xrun(display, 'xdotool', ['key', 'Return']);
  return found;
}

/** The windows the window manager manages on `display`: id, title, position, size, mapped. */
export async function xWindows(display) {
  const out = [];
  for (const id of await managedWindowIds(display)) {
    try {
      const props = await xrun(display, 'xprop', ['-id', id, '-notype', '_NET_WM_NAME', 'WM_NAME', '_NET_WM_STATE']);
      const info = await xrun(display, 'xwininfo', ['-id', id]);
      const number = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)?.[1]);
      out.push({
        id,
        title: /(?:_NET_WM_NAME|^WM_NAME) = "((?:[^"\\]|\\.)*)"/m.exec(props)?.[1] ?? '',
        state: /_NET_WM_STATE = (.*)/.exec(props)?.[1] ?? '',
        x: number('Absolute upper-left X'),
        y: number('Absolute upper-left Y'),
        width: number('Width'),
        height: number('Height'),
        mapped: /IsViewable/.test(info),
      });
    } catch { /* gone meanwhile */ }
  }
  return out;
}

/** The window that has the input focus, as the window manager says (_NET_ACTIVE_WINDOW). */
export async function activeWindow(display) {
  const text = await xrun(display, 'xprop', ['-root', '-notype', '_NET_ACTIVE_WINDOW']);
  const id = /0x[0-9a-f]+/i.exec(text)?.[0];
  return id ? Number(id) : 0;
}

/** Runs xdotool on `display`. */
export function xdotool(display, ...args) {
  return xrun(display, 'xdotool', args);
}

/** How many colours one X window of `display` shows: one while nothing is painted in it. */
export async function windowColours(display, id) {
  return Number((await xrun(display, 'import', ['-window', id, '-format', '%k', 'info:'])).trim());
}

/** The colour of one screen pixel of `display` as [r, g, b]. */
export async function pixel(display, x, y) {
  const text = await xrun(display, 'import', ['-window', 'root', '-crop', `1x1+${x}+${y}`, '-depth', '8', 'txt:-']);
  const match = /\((\d+(?:\.\d+)?),(\d+(?:\.\d+)?),(\d+(?:\.\d+)?)/.exec(text.split('\n')[1] ?? '');
  if (!match) throw new Error(`no pixel in ${text}`);
  return match.slice(1, 4).map((v) => Math.round(Number(v)));
}

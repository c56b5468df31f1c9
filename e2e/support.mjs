// Starts the real executable under WebKitWebDriver, each session on an X
// display of its own (Xvfb with the openbox window manager, so input focus,
// keep-above and window-manager closes behave as on a desktop) and with a
// home folder of its own, and offers helpers to look at what the user sees:
// the page, notes.db and the X windows.
import { execFile, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { promisify } from 'node:util';
import BetterSqlite3 from 'better-sqlite3';
import { Builder } from 'selenium-webdriver';
import { children } from '../bench/processStats.mjs';

const run = promisify(execFile);

export const executable = process.env.VARU_EXECUTABLE ?? resolve(import.meta.dirname, '../build/varu-notes');
export const IDENTIFIER = 'com.divaverir.varunotes';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/**
 * The environment of a run on `display` from `home`, without the caller's
 * session; `extra` is laid over it, and a key of `extra` whose value is
 * undefined is taken out.
 */
export function displayEnv(display, home, extra = {}) {
  // No accessibility bridge: on a test's private bus its services would outlive the test.
  const env = { ...process.env, HOME: home, DISPLAY: display, NO_AT_BRIDGE: '1', DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent' };
  delete env.XDG_CONFIG_HOME;
  delete env.XDG_DATA_HOME;
  delete env.WAYLAND_DISPLAY;
  for (const [key, value] of Object.entries(extra)) {
    if (value === undefined) delete env[key];
    else env[key] = value;
  }
  return env;
}

export function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

async function waitForDriver(port) {
  for (let i = 0; i < 100; i++) {
    try {
      const response = await fetch(`http://127.0.0.1:${port}/status`);
      if (response.ok) return;
    } catch { /* not listening yet */ }
    await sleep(100);
  }
  throw new Error('WebKitWebDriver did not start');
}

function exited(child) {
  return child.exitCode !== null || child.signalCode !== null;
}

async function endProcess(child, graceMs = 3000) {
  if (!child || exited(child)) return;
  const gone = new Promise((done) => child.once('exit', done));
  child.kill('SIGTERM');
  const ended = await Promise.race([gone.then(() => true), sleep(graceMs).then(() => false)]);
  if (!ended) {
    child.kill('SIGKILL');
    await gone;
  }
}

/** An Xvfb server on a free display number, with openbox managing its windows. */
export async function startDisplay(options = {}) {
  // Now and then openbox never names itself on a new server; a case run there
  // would find none of the windows it manages, so such a display is ended and
  // another one started.
  // The failed ones stay up until then, so that the next takes another number.
  const failed = [];
  try {
    for (let attempt = 1; ; attempt++) {
      const screen = await startDisplayOnce(options);
      if (screen.managed) return screen;
      failed.push(screen);
      if (attempt === 3) throw new Error('openbox did not start on three displays in a row');
    }
  } finally {
    for (const screen of failed) await screen.stop();
  }
}

async function startDisplayOnce({ width = 1280, height = 800, windowManager = true }) {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const number = await new Promise((done, fail) => {
    let text = '';
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) done(text.trim());
    });
    xvfb.once('exit', () => fail(new Error('Xvfb ended before it named its display')));
  });
  const display = `:${number}`;
  const env = { ...process.env, DISPLAY: display };
  const wm = windowManager ? spawn('openbox', ['--sm-disable'], { env, stdio: 'ignore' }) : null;
  // The window manager is up once it has named itself on the root window.
  const wmUp = async () => {
    try {
      const { stdout } = await run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { env });
      return stdout.includes('window id');
    } catch {
      return false;
    }
  };
  const stop = async () => {
    await endProcess(wm, 1000);
    await endProcess(xvfb, 1000);
  };
  const managed = !wm || Boolean(await eventually(wmUp, 10000));
  return { display, stop, managed };
}

/** Whether a process of this id still runs. */
export function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

/**
 * Starts the program. `home` reuses a home folder (a restart on the same
 * storage); `args` are passed to the program after --automation;
 * `screenSize` ({width, height}) sizes the X screen.
 */
export async function startApp({ env: extraEnv = {}, args = [], home: givenHome, windowManager = true, beforeStart, screenSize = {} } = {}) {
  const home = givenHome ?? mkdtempSync(join(tmpdir(), 'varu-e2e-'));
  const screen = await startDisplay({ windowManager, ...screenSize });
  // Whatever must watch the display from before the program's first window.
  if (beforeStart) await beforeStart(screen.display);
  const port = await freePort();
  const env = displayEnv(screen.display, home, extraEnv);
  const driverProcess = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  driverProcess.stderr.on('data', (chunk) => { stderr += chunk; });
  await waitForDriver(port);
  const driver = await new Builder()
    .usingServer(`http://127.0.0.1:${port}`)
    .withCapabilities({
      browserName: 'Varu Notes',
      'webkitgtk:browserOptions': { binary: executable, args: ['--automation', ...args] },
    })
    .build();
  await driver.manage().setTimeouts({ script: 20000 });
  const programPid = children(driverProcess.pid)[0]?.pid;

  const configDir = join(home, '.config', IDENTIFIER);
  const dataDir = join(home, '.local', 'share', IDENTIFIER);
  const xenv = { ...process.env, DISPLAY: screen.display };
  let stopped = false;

  const app = {
    driver,
    home,
    display: screen.display,
    configDir,
    dataDir,
    dbPath: join(configDir, 'notes.db'),
    logPath: join(dataDir, 'logs', 'Varu Notes.log'),
    pid: programPid,
    log: () => stderr,

    /** A read-only handle on notes.db; close it when done. */
    db() {
      return new BetterSqlite3(app.dbPath, { readonly: true, fileMustExist: true });
    },

    /** Every row of table notes, by id. */
    notes() {
      if (!existsSync(app.dbPath)) return [];
      const db = app.db();
      try {
        return db.prepare('SELECT * FROM notes ORDER BY id').all();
      } catch {
        return [];
      } finally {
        db.close();
      }
    },

    /** Runs xdotool on this app's display and answers its output. */
    async x(...xdotoolArgs) {
      const { stdout } = await run('xdotool', xdotoolArgs.map(String), { env: xenv });
      return stdout;
    },

    /** Runs any X client (xprop, wmctrl, import ...) on this app's display. */
    async xrun(command, commandArgs) {
      const { stdout } = await run(command, commandArgs.map(String), { env: xenv, maxBuffer: 64 * 1024 * 1024 });
      return stdout;
    },

    /** The windows the window manager manages (mapped ones): id, title, geometry, keep-above. */
    async windows() {
      let list;
      try {
        list = await app.xrun('xprop', ['-root', '-notype', '_NET_CLIENT_LIST']);
      } catch {
        return [];
      }
      const ids = list.match(/0x[0-9a-f]+/gi) ?? [];
      const out = [];
      for (const id of ids) {
        try {
          const props = await app.xrun('xprop', ['-id', id, '-notype', '_NET_WM_NAME', '_NET_WM_STATE']);
          const info = await app.xrun('xwininfo', ['-id', id]);
          const title = /_NET_WM_NAME = "((?:[^"\\]|\\.)*)"/.exec(props)?.[1]?.replace(/\\(.)/g, '$1') ?? '';
          const number = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)?.[1]);
          out.push({
            id,
            title,
            x: number('Absolute upper-left X'),
            y: number('Absolute upper-left Y'),
            width: number('Width'),
            height: number('Height'),
            keepAbove: /_NET_WM_STATE_ABOVE/.test(props),
            mapped: /IsViewable/.test(info),
          });
        } catch { /* the window went away meanwhile */ }
      }
      return out;
    },

    /** Saves a screenshot of the whole screen, or of one X window, as PNG. */
    async screenshot(path, windowId = 'root') {
      await app.xrun('import', ['-window', windowId, path]);
      return path;
    },

    /** Moves the driver to the first window handle whose page address passes `test`. */
    async switchTo(test, timeoutMs = 15000) {
      const found = await eventually(async () => {
        for (const handle of await driver.getAllWindowHandles()) {
          try {
            await driver.switchTo().window(handle);
            if (test(await driver.getCurrentUrl())) return handle;
          } catch { /* the window closed meanwhile */ }
        }
        return null;
      }, timeoutMs);
      if (!found) throw new Error('no window matched');
      return found;
    },

    switchToNote(noteId, timeoutMs) {
      return app.switchTo((url) => new RegExp(`/note\\.html\\?(?:.*&)?id=${noteId}(?:&|$)`).test(url), timeoutMs);
    },

    switchToPanel(timeoutMs) {
      return app.switchTo((url) => /^varu:\/\/localhost\/(?:index\.html)?(?:[?#].*)?$/.test(url), timeoutMs);
    },

    /** Ends the program as the session's end would (SIGTERM), then the driver and the display. */
    async stop({ keepHome = false } = {}) {
      if (stopped) return;
      stopped = true;
      if (programPid && alive(programPid)) {
        process.kill(programPid, 'SIGTERM');
        for (let i = 0; i < 60 && alive(programPid); i++) await sleep(50);
        if (alive(programPid)) process.kill(programPid, 'SIGKILL');
      }
      try { await driver.quit(); } catch { /* the program has gone */ }
      driverProcess.kill('SIGKILL');
      // WebKit's helper processes share the driver's standard error and may
      // outlive the program for a moment; the test must not wait for them.
      driverProcess.stderr.destroy();
      await screen.stop();
      if (!keepHome) rmSync(home, { recursive: true, force: true });
    },
  };
  return app;
}

/**
 * Runs `body` (the text of an async function taking the page's host channel)
 * in the current page and answers {ok: value} or {err: text}.
 */
export function inPage(driver, body, ...args) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const args = Array.prototype.slice.call(arguments, 0, arguments.length - 1);
     (${body})(window.__VARU_IPC__, ...args).then((v) => done({ ok: v === undefined ? null : v }),
                                                 (e) => done({ err: String(e) }));`,
    ...args,
  );
}

export async function eventually(check, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) return value;
    await sleep(100);
  }
}

// Starts the real executable under WebKitWebDriver, each session with a home
// folder of its own, and offers helpers to run host invocations in a page.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { Builder } from 'selenium-webdriver';

export const executable = resolve(import.meta.dirname, '../build/varu-notes');

function freePort() {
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
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('WebKitWebDriver did not start');
}

export async function startApp({ env: extraEnv = {} } = {}) {
  const home = mkdtempSync(join(tmpdir(), 'varu-e2e-'));
  const port = await freePort();
  // No accessibility bridge: on a test's private bus its services would outlive the test.
  const env = { ...process.env, HOME: home, NO_AT_BRIDGE: '1', DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent', ...extraEnv };
  delete env.XDG_CONFIG_HOME;
  delete env.XDG_DATA_HOME;
  const driverProcess = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  driverProcess.stderr.on('data', (chunk) => { stderr += chunk; });
  await waitForDriver(port);
  const driver = await new Builder()
    .usingServer(`http://127.0.0.1:${port}`)
    .withCapabilities({
      browserName: 'Varu Notes',
      'webkitgtk:browserOptions': { binary: executable, args: ['--automation'] },
    })
    .build();
  await driver.manage().setTimeouts({ script: 20000 });
  return {
    driver,
    home,
    log: () => stderr,
    async stop() {
      // The panel only hides when asked to close, so the session is ended by
      // ending the driver, which ends the program it started.
      try { await driver.quit(); } catch { /* the panel refuses to close */ }
      driverProcess.kill('SIGKILL');
      rmSync(home, { recursive: true, force: true });
    },
  };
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
    await new Promise((r) => setTimeout(r, 100));
  }
}

// Reopening 20 note windows at start, as a user sees it: the program started
// without a driver on a display of its own, and the screen watched until
// every note shows its text. Also says whether any window looked blank
// (mapped with nothing drawn) or showed its card without its text on the way.
import { spawn } from 'node:child_process';
import { cpSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { executable, sleep, startDisplay } from '../e2e/support.mjs';
import { REOPEN_COLOUR, REOPEN_COUNT, bodyRect, reopenHome } from './reopenHome.mjs';
import { watchScreen } from './screenWatch.mjs';

export async function measureReopen(runs, { compositor = false } = {}) {
  const home = await reopenHome();
  const results = [];
  try {
    for (let run = 0; run < runs; run++) {
      const copy = mkdtempSync(join(tmpdir(), 'varu-reopen-'));
      cpSync(home, copy, { recursive: true, filter: (f) => !f.endsWith('.sock') });
      const screen = await startDisplay();
      const env = { ...process.env, HOME: copy, DISPLAY: screen.display, NO_AT_BRIDGE: '1', DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent' };
      delete env.XDG_CONFIG_HOME;
      delete env.XDG_DATA_HOME;
      delete env.WAYLAND_DISPLAY;
      const composite = compositor ? spawn('xcompmgr', ['-n'], { env, stdio: 'ignore' }) : null;
      if (composite) await sleep(300);
      const rects = Array.from({ length: REOPEN_COUNT }, (_, i) => bodyRect(i));
      const watch = await watchScreen(screen.display, REOPEN_COLOUR, rects, 30000);
      const started = Date.now();
      const program = spawn(executable, [], { env, stdio: 'ignore', detached: true });
      const seen = await watch.finished;
      results.push({
        ms: seen.done === null ? null : seen.done - started,
        blank: seen.blank.size,
        cardOnly: [...seen.card.keys()].filter((i) => !seen.text.has(i) || seen.card.get(i) < seen.text.get(i)).length,
      });
      try { process.kill(-program.pid, 'SIGTERM'); } catch { /* gone */ }
      await sleep(1500);
      try { process.kill(-program.pid, 'SIGKILL'); } catch { /* gone */ }
      composite?.kill('SIGKILL');
      await screen.stop();
      rmSync(copy, { recursive: true, force: true });
    }
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
  return results;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const runs = Number(process.env.VARU_BENCH_RUNS ?? 3);
  for (const r of await measureReopen(runs, { compositor: process.env.VARU_COMPOSITOR === '1' })) console.log(JSON.stringify(r));
}

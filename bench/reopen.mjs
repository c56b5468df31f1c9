// Reopening 20 note windows at start, as a user sees it: the program started
// without a driver on a display of its own, and the screen watched until
// every note shows its text. Also says whether any window looked blank
// (mapped with nothing drawn) or showed its card without its text on the way,
// and how many windows looked black, white, ... before their text.
// VARU_BENCH_COMPOSITOR=n or c runs xcompmgr -n or -c on the display; a compositor
// given as { command, args } runs that one.
import { spawn } from 'node:child_process';
import { cpSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { displayEnv, sleep, startDisplay } from '../e2e/support.mjs';
import { startProgram, stopProgram } from './detachedProgram.mjs';
import { benchHelper } from './helpers.mjs';
import { REOPEN_COLOUR, REOPEN_COUNT, bodyRect, gridPlace, reopenHome } from './reopenHome.mjs';
import { steadyMemory } from './processStats.mjs';
import { watchScreen } from './screenWatch.mjs';

/** How many windows looked black, white, ... before they showed their text. */
export function looksBeforeText(seen) {
  const count = {};
  for (const [i, looks] of seen.looks) {
    const shownAt = seen.text.get(i) ?? Infinity;
    const kinds = new Set(looks.filter(([ms, look]) => ms < shownAt && look !== 'desktop').map(([, look]) => look));
    for (const kind of kinds) count[kind] = (count[kind] ?? 0) + 1;
  }
  return count;
}

export async function measureReopen(runs, { compositor = false, home: given } = {}) {
  const home = given ?? await reopenHome();
  const results = [];
  try {
    for (let run = 0; run < runs; run++) {
      const copy = mkdtempSync(join(tmpdir(), 'varu-reopen-'));
      cpSync(home, copy, { recursive: true, filter: (f) => !f.endsWith('.sock') });
      const screen = await startDisplay();
      const env = displayEnv(screen.display, copy);
      const composite = !compositor ? null : typeof compositor === 'object'
        ? spawn(compositor.command, compositor.args, { env, stdio: 'ignore' })
        : spawn('xcompmgr', [compositor === true ? '-n' : `-${compositor}`], { env, stdio: 'ignore' });
      if (composite) await sleep(300);
      const rects = Array.from({ length: REOPEN_COUNT }, (_, i) => bodyRect(i));
      const watch = await watchScreen(screen.display, REOPEN_COLOUR, rects, 30000);
      const started = Date.now();
      const program = startProgram(env);
      const seen = await watch.finished;
      // What the 20 windows cost once they have settled, in MiB (see processStats).
      const memory = await steadyMemory(program.pid, { settleMs: 3000, samples: 5 });
      results.push({
        ms: seen.done === null ? null : seen.done - started,
        memory,
        blank: seen.blank.size,
        cardOnly: [...seen.card.keys()].filter((i) => !seen.text.has(i) || seen.card.get(i) < seen.text.get(i)).length,
        before: looksBeforeText(seen),
      });
      // VARU_BENCH_LOOKS=1: every window's looks on the way, in ms from exec.
      if (process.env.VARU_BENCH_LOOKS) {
        for (const [i, looks] of [...seen.looks].sort(([a], [b]) => a - b)) {
          console.log(`  ${i}: ${looks.map(([ms, look]) => `${look}@${ms - started}`).join(' ')}`);
        }
      }
      await stopProgram(program);
      composite?.kill('SIGKILL');
      await screen.stop();
      rmSync(copy, { recursive: true, force: true });
    }
  } finally {
    if (!given) rmSync(home, { recursive: true, force: true });
  }
  return results;
}

/**
 * The floor: WebKitGTK alone (bench_floor_note: one web process, a static
 * page on the same card with the same text, no panel) started with the 20
 * windows' requests already waiting, exec to all 20 showing their text.
 */
export async function measureReopenFloor(runs) {
  const path = benchHelper('bench_floor_note');
  const times = [];
  for (let run = 0; run < runs; run++) {
    const screen = await startDisplay();
    const env = { ...process.env, DISPLAY: screen.display, NO_AT_BRIDGE: '1' };
    const watch = await watchScreen(screen.display, REOPEN_COLOUR, Array.from({ length: REOPEN_COUNT }, (_, i) => bodyRect(i)), 30000);
    const started = Date.now();
    const floor = spawn(path, [], { env, stdio: ['pipe', 'ignore', 'ignore'], detached: true });
    for (let i = 0; i < REOPEN_COUNT; i++) {
      const p = gridPlace(i);
      floor.stdin.write(`open ${p.pos_x} ${p.pos_y} ${p.width} ${p.height} ${REOPEN_COLOUR.slice(1)} reopened note ${i + 1}: a line of text to draw\n`);
    }
    const seen = await watch.finished;
    times.push(seen.done === null ? null : seen.done - started);
    try { process.kill(-floor.pid, 'SIGKILL'); } catch { /* gone */ }
    await screen.stop();
  }
  return times;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const runs = Number(process.env.VARU_BENCH_RUNS ?? 3);
  for (const r of await measureReopen(runs, { compositor: { '1': true, c: 'c', n: 'n' }[process.env.VARU_BENCH_COMPOSITOR] ?? false })) console.log(JSON.stringify(r));
}

// The program at rest: 20 reopened note windows and nothing happening, in
// three cases one after the other: one note focused with its caret in the
// text, the panel focused, and no window focused. Each case is measured
// VARU_BENCH_SETTLE_MS after its last input (default 15 s, past GTK's default
// caret-blink timeout of 10 s, after which a caret stands solid). Prints the
// CPU the whole process tree uses over VARU_BENCH_REST_MS (default 30 s), as a
// percentage of one core, with the threads that used most of it.
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { displayEnv, sleep, startDisplay } from '../e2e/support.mjs';
import { compositorName, startBenchCompositor } from './compositor.mjs';
import { startProgram, stopProgram } from './detachedProgram.mjs';
import { REOPEN_COLOUR, REOPEN_COUNT, bodyRect, gridPlace, reopenHome } from './reopenHome.mjs';
import { median, threadTimes } from './processStats.mjs';
import { watchScreen } from './screenWatch.mjs';

const WINDOW_MS = Number(process.env.VARU_BENCH_REST_MS ?? 30000);
// At rest means past the desktop's caret-blink timeout (GTK's default 10 s)
// since the last input, after which GTK's own text widgets stop blinking.
const SETTLE_MS = Number(process.env.VARU_BENCH_SETTLE_MS ?? 15000);

/** CPU of the tree over the window: {percent, ms, threads: [[name, ms, wake-ups]]}. */
async function cpuOver(pid, ms) {
  const before = threadTimes(pid);
  await sleep(ms);
  const after = threadTimes(pid);
  let total = 0;
  const threads = [];
  for (const [name, [ns, runs]] of after) {
    const [ns0, runs0] = before.get(name) ?? [0, 0];
    if (ns - ns0 <= 0) continue;
    total += ns - ns0;
    threads.push([name, (ns - ns0) / 1e6, runs - runs0]);
  }
  threads.sort((a, b) => b[1] - a[1]);
  return { percent: (total / 1e6 / ms) * 100, ms: total / 1e6, watched: after.size, threads: threads.slice(0, 6) };
}

/** The X window of the panel (the one titled "Varu Notes"). */
function panelWindow(env) {
  return execFileSync('xdotool', ['search', '--name', '^Varu Notes$'], { env }).toString().trim().split('\n')[0];
}

/** CPU at rest in each case: [[case, {percent, ms, threads}]]. */
export async function measureRest() {
  const home = await reopenHome();
  const copy = mkdtempSync(join(tmpdir(), 'varu-rest-'));
  cpSync(home, copy, { recursive: true, filter: (f) => !f.endsWith('.sock') });
  const screen = await startDisplay();
  const env = displayEnv(screen.display, copy);
  // VARU_BENCH_COMPOSITOR (see compositor.mjs) runs the notes on a composited screen.
  const compositor = startBenchCompositor(screen.display);
  if (compositor) await sleep(300);
  const program = startProgram(env);
  const x = (...args) => execFileSync('xdotool', args.map(String), { env });
  try {
    const rects = Array.from({ length: REOPEN_COUNT }, (_, i) => bodyRect(i));
    const seen = await (await watchScreen(screen.display, REOPEN_COLOUR, rects, 30000)).finished;
    if (seen.done === null) throw new Error('the notes were not all drawn');
    const cases = [
      // A click into the first note's text gives it the focus and the caret.
      ['one note focused', () => {
        const p = gridPlace(0);
        x('mousemove', p.pos_x + 60, p.pos_y + 60, 'click', 1);
      }],
      ['the panel focused', () => x('windowactivate', '--sync', panelWindow(env))],
      // A click on the bare desktop leaves no window focused.
      ['no window focused', () => x('mousemove', 1270, 790, 'click', 1)],
    ];
    const results = [];
    for (const [name, act] of cases) {
      act();
      x('mousemove', 1270, 790);
      await sleep(SETTLE_MS);
      results.push([name, await cpuOver(program.pid, WINDOW_MS)]);
    }
    return results;
  } finally {
    await stopProgram(program);
    compositor?.kill();
    await screen.stop();
    rmSync(copy, { recursive: true, force: true });
    rmSync(home, { recursive: true, force: true });
  }
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const runs = Number(process.env.VARU_BENCH_RUNS ?? 1);
  console.log(`screen: ${compositorName()}`);
  const byCase = new Map();
  for (let run = 0; run < runs; run++) {
    for (const [name, rest] of await measureRest()) {
      console.log(`at rest, ${REOPEN_COUNT} notes, ${name}: ${rest.percent.toFixed(3)} % of a core (${rest.ms.toFixed(1)} ms over ${WINDOW_MS / 1000} s, ${rest.watched} threads watched)`);
      for (const [thread, ms, wakes] of rest.threads) console.log(`  ${thread}: ${ms.toFixed(1)} ms, ${wakes} wake-ups`);
      byCase.set(name, [...(byCase.get(name) ?? []), rest.percent]);
    }
  }
  if (runs > 1) {
    for (const [name, values] of byCase) console.log(`median, ${name}: ${median(values).toFixed(3)} % of a core over ${runs} runs`);
  }
}

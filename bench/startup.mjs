// Start-up time (exec to the panel page's load event) and memory (PSS of the
// host with its web and network processes) of Varu Notes, beside the floor: a
// minimal WebKitGTK window loading a blank page from a custom scheme. Each
// run on an X display of its own with a fresh home; VARU_BENCH_RUNS runs
// (default 7), medians.
//
// The program's load event is the page's own (its navigation timing, read
// through the driver once the session is up); the floor prints "loaded" when
// its load has finished. Both are timed from the process's exec.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { displayEnv, sleep, startApp, startDisplay } from '../e2e/support.mjs';
import { benchHelper } from './helpers.mjs';
import { execTime, median, pssMiB } from './processStats.mjs';

const RUNS = Number(process.env.VARU_BENCH_RUNS ?? 7);
// The web process goes on settling for a while after the load event.
const SETTLE_MS = 2000;

const LOAD_EVENT = `
  const entry = performance.getEntriesByType('navigation')[0];
  return entry && entry.loadEventEnd > 0 ? performance.timeOrigin + entry.loadEventEnd : null;`;

/** One start of the program: {ms, mib}. */
async function programRun() {
  const app = await startApp();
  try {
    const exec = execTime(app.pid);
    await app.switchToPanel();
    let loaded = null;
    for (let i = 0; i < 600 && loaded === null; i++) {
      loaded = await app.driver.executeScript(LOAD_EVENT);
      if (loaded === null) await sleep(50);
    }
    if (loaded === null) throw new Error('the panel page never finished loading');
    await sleep(SETTLE_MS);
    return { ms: loaded - exec, mib: pssMiB(app.pid) };
  } finally {
    await app.stop();
  }
}

/** Resolves when `child` prints `line` on its standard output, with the time it was read. */
function lineFrom(child, line, timeoutMs = 30000) {
  return new Promise((done, fail) => {
    let pending = '';
    const timer = setTimeout(() => fail(new Error(`no line "${line}"`)), timeoutMs);
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (chunk) => {
      pending += chunk;
      if (pending.split('\n').slice(0, -1).includes(line)) {
        clearTimeout(timer);
        done(Date.now());
      }
    });
    child.once('exit', () => fail(new Error(`ended before printing "${line}"`)));
  });
}

/** One start of the floor: {ms, mib}. */
async function floorRun(path) {
  const home = mkdtempSync(join(tmpdir(), 'varu-bench-'));
  const screen = await startDisplay();
  const floor = spawn(path, [], { env: displayEnv(screen.display, home), stdio: ['ignore', 'pipe', 'ignore'], detached: true });
  try {
    const loaded = lineFrom(floor, 'loaded');
    const seen = await loaded;
    const ms = seen - execTime(floor.pid);
    await sleep(SETTLE_MS);
    return { ms, mib: pssMiB(floor.pid) };
  } finally {
    try { process.kill(-floor.pid, 'SIGKILL'); } catch { /* gone */ }
    await screen.stop();
    rmSync(home, { recursive: true, force: true });
  }
}

async function measure(run) {
  const runs = [];
  for (let i = 0; i < RUNS; i++) runs.push(await run());
  return { ms: median(runs.map((r) => r.ms)), mib: median(runs.map((r) => r.mib)) };
}

const floorPath = benchHelper('bench_floor_window');
const app = await measure(programRun);
const floor = await measure(() => floorRun(floorPath));
const f = (v, w) => v.toFixed(1).padStart(w);
console.log(`runs: ${RUNS}`);
console.log(`start-up to panel load  app ${f(app.ms, 7)} ms   floor ${f(floor.ms, 7)} ms   ratio ${(app.ms / floor.ms).toFixed(2)}`);
console.log(`memory (PSS, tree)      app ${f(app.mib, 7)} MiB  floor ${f(floor.mib, 7)} MiB  ratio ${(app.mib / floor.mib).toFixed(2)}`);

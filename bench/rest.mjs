// The program at rest: 20 reopened note windows, one of them focused with its
// caret in the text, and nothing else happening (VARU_REST_SETTLE_MS after the
// click, default 12 s). Prints the CPU the whole
// process tree uses over 30 s, as a percentage of one core, with the threads
// that used most of it; and xpad's figure beside it when xpad is installed.
import { execFileSync, spawn } from 'node:child_process';
import { cpSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { executable, sleep, startDisplay } from '../e2e/support.mjs';
import { REOPEN_COLOUR, REOPEN_COUNT, bodyRect, gridPlace, reopenHome } from './reopenHome.mjs';
import { tree } from './processStats.mjs';
import { watchScreen } from './screenWatch.mjs';

const TICK = Number(execFileSync('getconf', ['CLK_TCK']).toString().trim());
const WINDOW_MS = Number(process.env.VARU_REST_MS ?? 30000);
// At rest means past the desktop's caret-blink timeout (GTK's default 10 s)
// since the last input, after which GTK's own text widgets stop blinking.
const SETTLE_MS = Number(process.env.VARU_REST_SETTLE_MS ?? 12000);

/** CPU ticks of every thread in the tree: Map "comm/pid/tid name" → ticks. */
function threadTicks(pid) {
  const out = new Map();
  for (const p of tree(pid)) {
    let comm = '?';
    try { comm = readFileSync(`/proc/${p}/comm`, 'utf8').trim(); } catch { continue; }
    let tids = [];
    try { tids = readdirSync(`/proc/${p}/task`); } catch { continue; }
    for (const tid of tids) {
      try {
        const stat = readFileSync(`/proc/${p}/task/${tid}/stat`, 'utf8');
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
        out.set(`${comm}/${tid} ${name}`, Number(fields[11]) + Number(fields[12]));
      } catch { /* gone */ }
    }
  }
  return out;
}

/** CPU of the tree over the window: {percent, threads: [[name, ms]]}. */
async function cpuOver(pid, ms) {
  const before = threadTicks(pid);
  await sleep(ms);
  const after = threadTicks(pid);
  let total = 0;
  const threads = [];
  for (const [name, ticks] of after) {
    const used = ticks - (before.get(name) ?? 0);
    if (used <= 0) continue;
    total += used;
    threads.push([name, Math.round((used * 1000) / TICK)]);
  }
  threads.sort((a, b) => b[1] - a[1]);
  return { percent: ((total / TICK) * 1000 * 100) / ms, threads: threads.slice(0, 6) };
}

function displayEnv(display, home) {
  const env = { ...process.env, HOME: home, DISPLAY: display, NO_AT_BRIDGE: '1', DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent' };
  delete env.XDG_CONFIG_HOME;
  delete env.XDG_DATA_HOME;
  delete env.WAYLAND_DISPLAY;
  return env;
}

export async function measureRest() {
  const home = await reopenHome();
  const copy = mkdtempSync(join(tmpdir(), 'varu-rest-'));
  cpSync(home, copy, { recursive: true, filter: (f) => !f.endsWith('.sock') });
  const screen = await startDisplay();
  const env = displayEnv(screen.display, copy);
  const program = spawn(executable, [], { env, stdio: 'ignore', detached: true });
  try {
    const rects = Array.from({ length: REOPEN_COUNT }, (_, i) => bodyRect(i));
    const seen = await (await watchScreen(screen.display, REOPEN_COLOUR, rects, 30000)).finished;
    if (seen.done === null) throw new Error('the notes were not all drawn');
    // A click into the first note's text gives it the focus and the caret.
    const p = gridPlace(0);
    execFileSync('xdotool', ['mousemove', String(p.pos_x + 60), String(p.pos_y + 60), 'click', '1'], { env });
    execFileSync('xdotool', ['mousemove', '1270', '790'], { env });
    await sleep(SETTLE_MS);
    return await cpuOver(program.pid, WINDOW_MS);
  } finally {
    try { process.kill(-program.pid, 'SIGTERM'); } catch { /* gone */ }
    await sleep(1500);
    try { process.kill(-program.pid, 'SIGKILL'); } catch { /* gone */ }
    await screen.stop();
    rmSync(copy, { recursive: true, force: true });
    rmSync(home, { recursive: true, force: true });
  }
}

/** xpad with 20 notes, one focused, for comparison; null when it is not installed. */
async function measureXpad() {
  try { execFileSync('sh', ['-c', 'command -v xpad']); } catch { return null; }
  const home = mkdtempSync(join(tmpdir(), 'varu-rest-xpad-'));
  const screen = await startDisplay();
  const env = displayEnv(screen.display, home);
  const program = spawn('xpad', ['--new'], { env, stdio: 'ignore', detached: true });
  try {
    await sleep(3000);
    for (let i = 1; i < REOPEN_COUNT; i++) {
      spawn('xpad', ['--new'], { env, stdio: 'ignore' });
      await sleep(200);
    }
    await sleep(3000);
    return await cpuOver(program.pid, WINDOW_MS);
  } finally {
    try { process.kill(-program.pid, 'SIGKILL'); } catch { /* gone */ }
    await screen.stop();
    rmSync(home, { recursive: true, force: true });
  }
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const runs = Number(process.env.VARU_BENCH_RUNS ?? 1);
  for (let run = 0; run < runs; run++) {
    const rest = await measureRest();
    console.log(`at rest, ${REOPEN_COUNT} notes, one focused: ${rest.percent.toFixed(3)} % of a core over ${WINDOW_MS / 1000} s`);
    for (const [name, ms] of rest.threads) console.log(`  ${name}: ${ms} ms`);
  }
  const xpad = await measureXpad();
  console.log(xpad ? `xpad, ${REOPEN_COUNT} notes: ${xpad.percent.toFixed(3)} % of a core` : 'xpad: not installed');
}

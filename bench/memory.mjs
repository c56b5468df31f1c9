// Where the memory of each further note window goes: the program opens 20
// note windows one after the other, and after each the tree's mappings are
// read, process by process and by kind of mapping. Prints, per row, the
// slope of a straight line through the figures of 1 to 20 windows (the cost
// of one more window), the median over VARU_BENCH_RUNS runs (default 3):
// PSS, USS and private dirty bytes (anonymous memory, heaps, shared buffers
// written by the process; unlike USS not moved by what else runs).
// VARU_BENCH_ENV (a JSON object) adds environment variables to the program.
// Runs without a compositor, under xcompmgr -c and under picom, one after the
// other (VARU_BENCH_COMPOSITOR=-n or another xcompmgr option: that one alone).
import { spawn } from 'node:child_process';
import { inPage, sleep, startApp } from '../e2e/support.mjs';
import { bridgeSql, schemaReady } from '../e2e/noteSupport.mjs';
import { median } from './processStats.mjs';
import { flatten, memoryMap } from './memoryMap.mjs';

const RUNS = Number(process.env.VARU_BENCH_RUNS ?? 3);
const WINDOWS = 20;
const SETTLE_MS = Number(process.env.VARU_BENCH_SETTLE_MS ?? 2000);
const SAMPLES = 5;
const extraEnv = JSON.parse(process.env.VARU_BENCH_ENV ?? '{}');

/** The slope of the least-squares line through (n, values[n]) for n = 1..N. */
function slope(values) {
  const xs = values.map((_, n) => n).slice(1);
  const ys = values.slice(1);
  const mx = xs.reduce((a, b) => a + b) / xs.length;
  const my = ys.reduce((a, b) => a + b) / ys.length;
  return xs.reduce((sum, x, i) => sum + (x - mx) * (ys[i] - my), 0) / xs.reduce((sum, x) => sum + (x - mx) ** 2, 0);
}

/** The median, field by field, of several flattened maps taken apart in time. */
async function steadyRows(pid) {
  await sleep(SETTLE_MS);
  const samples = [];
  for (let i = 0; i < SAMPLES; i++) {
    samples.push(flatten(memoryMap(pid)));
    await sleep(250);
  }
  const rows = {};
  for (const key of new Set(samples.flatMap(Object.keys))) {
    const pick = (field) => median(samples.map((s) => s[key]?.[field] ?? 0));
    rows[key] = { pss: pick('pss'), uss: pick('uss'), dirty: pick('dirty') };
  }
  return rows;
}

const SCREENS = process.env.VARU_BENCH_COMPOSITOR
  ? [{ name: `xcompmgr ${process.env.VARU_BENCH_COMPOSITOR}`, command: 'xcompmgr', args: [process.env.VARU_BENCH_COMPOSITOR] }]
  : [{ name: 'no compositor' }, { name: 'xcompmgr -c', command: 'xcompmgr', args: ['-c'] },
     { name: 'picom (xrender)', command: 'picom', args: ['--config', '/dev/null', '--backend', 'xrender'] }];

async function oneRun(screen) {
  const app = await startApp({ env: { VARU_CONSOLE_TO_STDOUT: '', ...extraEnv } });
  const compositor = screen.command
    ? spawn(screen.command, screen.args, { env: { ...process.env, DISPLAY: app.display }, stdio: 'ignore' })
    : null;
  try {
    await schemaReady(app);
    const now = Date.now();
    for (let id = 1; id <= WINDOWS; id++) {
      await bridgeSql(
        app,
        `INSERT INTO notes (id, content, bg_color, font_size, font_color, is_top, is_locked, is_delete, pos_x, pos_y, width, height, mode, create_time, update_time)
         VALUES (?, ?, '#fef08a', 14, '#333333', 0, 0, 0, ?, ?, 260, 220, 'normal', ?, ?)`,
        [id, `note ${id}`, 20 + id * 12, 20 + id * 10, now, now],
      );
    }
    const perWindow = [await steadyRows(app.pid)];
    for (let id = 1; id <= WINDOWS; id++) {
      await app.switchToPanel();
      const answer = await inPage(app.driver, `async (ipc, id) => ipc.invoke('create_note_window', { noteId: id, x: 20 + id * 12, y: 20 + id * 10, w: 260, h: 220, bgColor: '#fef08a', isTop: false })`, id);
      if (answer.err) throw new Error(answer.err);
      await app.switchToNote(id);
      perWindow.push(await steadyRows(app.pid));
    }
    const keys = new Set(perWindow.flatMap(Object.keys));
    const slopes = {};
    for (const key of keys) {
      const line = (field) => slope(perWindow.map((r) => r[key]?.[field] ?? 0));
      slopes[key] = {
        pss: line('pss'),
        uss: line('uss'),
        dirty: line('dirty'),
        base: perWindow[0][key]?.pss ?? 0,
        last: perWindow[WINDOWS][key]?.pss ?? 0,
      };
    }
    return slopes;
  } finally {
    compositor?.kill('SIGKILL');
    await app.stop();
  }
}

const summary = [];
for (const screen of SCREENS) {
const runs = [];
for (let r = 0; r < RUNS; r++) runs.push(await oneRun(screen));
const keys = [...new Set(runs.flatMap(Object.keys))];
const rows = keys.map((key) => {
  const pick = (field) => median(runs.map((run) => run[key]?.[field] ?? 0));
  return { key, pss: pick('pss'), uss: pick('uss'), dirty: pick('dirty'), base: pick('base'), last: pick('last') };
});
const whole = (field) => median(runs.map((run) => Object.entries(run).filter(([k]) => k.endsWith(' total')).reduce((s, [, v]) => s + v[field], 0)));
const FILE_BACKED = / (libraries|fonts|other files|gpu|kernel)$/;
const unfiled = median(runs.map((run) => Object.entries(run).filter(([k]) => !k.endsWith(' total') && !FILE_BACKED.test(k)).reduce((s, [, v]) => s + v.pss, 0)));
const mib = (kib) => (kib / 1024).toFixed(2);
console.log(`each further note window, slope over 1 to ${WINDOWS} windows, median of ${RUNS} runs${Object.keys(extraEnv).length ? ` with ${JSON.stringify(extraEnv)}` : ''}; ${screen.name}`);
console.log(`  whole tree: PSS ${mib(whole('pss'))} MiB (target < 1.5 MiB), USS ${mib(whole('uss'))} MiB, private dirty ${mib(whole('dirty'))} MiB`);
console.log(`  PSS without file-backed pages ${mib(unfiled)} MiB (one more window maps no further files; their PSS moves with what else runs on the machine)`);
console.log('  %s %s %s %s %s %s', 'row'.padEnd(30), 'PSS KiB'.padStart(8), 'USS KiB'.padStart(8), 'dirty KiB'.padStart(9), 'PSS at 0'.padStart(9), 'at 20 MiB'.padStart(9));
rows.sort((a, b) => b.dirty - a.dirty || b.pss - a.pss);
for (const r of rows) {
  if (Math.abs(r.pss) < 8 && Math.abs(r.uss) < 8 && Math.abs(r.dirty) < 8 && !r.key.endsWith(' total')) continue;
  console.log('  %s %s %s %s %s %s', r.key.padEnd(30), r.pss.toFixed(0).padStart(8), r.uss.toFixed(0).padStart(8), r.dirty.toFixed(0).padStart(9),
              (r.base / 1024).toFixed(1).padStart(9), (r.last / 1024).toFixed(1).padStart(9));
}
summary.push(`  ${screen.name.padEnd(18)} PSS ${mib(whole('pss'))} MiB, USS ${mib(whole('uss'))} MiB, private dirty ${mib(whole('dirty'))} MiB`);
}
console.log('each further note window, whole tree, by screen:');
for (const line of summary) console.log(line);

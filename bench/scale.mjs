// The program with many notes, each figure beside its floor: a further note
// window's private memory and the time to open one more with 100, 1,000 and
// 5,000 live notes of 2 KB side by side; one more with 20 open; a select of
// 5,000 rows of 2 KB and the panel's load of 10,000 notes beside the same
// query and JSON written by one C++ program (bench_floor_sql); 20 windows
// reopened with 2,000 notes of 5 KB on a plain screen, under xcompmgr and
// under picom; merge and overwrite restore of 20,000 entries (bench/merge.mjs);
// the panel with 10,000 notes. Medians, minimum and maximum of
// VARU_BENCH_RUNS runs (default 3). VARU_BENCH_ONLY=notes, select, panel,
// reopen or merge runs that part alone.
import { execFile, execFileSync } from 'node:child_process';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { promisify } from 'node:util';
import { inPage, startApp } from '../e2e/support.mjs';
import { homeWithNotes, waitForPanel } from '../e2e/panelSupport.mjs';
import { benchHelper } from './helpers.mjs';
import { floorOpenings, measured, place, timeOpening } from './noteOpening.mjs';
import { LATENCY, startTo } from './panel.mjs';
import { measureReopen, measureReopenFloor } from './reopen.mjs';
import { reopenHome } from './reopenHome.mjs';
import { median, stealMeter, steadyMemory } from './processStats.mjs';

const run = promisify(execFile);
const RUNS = Number(process.env.VARU_BENCH_RUNS ?? 3);
const ONLY = process.env.VARU_BENCH_ONLY ?? '';
const part = (name) => ONLY === '' || ONLY === name;
const SCALES = [100, 1000, 5000];
// Windows opened one after another for the memory slope, after the timed ones.
const MEMORY_WINDOWS = 5;
const LIVE_NOTES = 'SELECT * FROM notes WHERE is_delete = 0 ORDER BY is_top DESC, update_time DESC';

const spread = (values, digits = 0, unit = 'ms') => {
  const v = values.filter((x) => Number.isFinite(x));
  if (v.length === 0) return 'not measured';
  return `${median(v).toFixed(digits)} ${unit} [${Math.min(...v).toFixed(digits)}..${Math.max(...v).toFixed(digits)}]`;
};
const ratio = (a, b) => (Number.isFinite(a) && Number.isFinite(b) && b > 0 ? `${(a / b).toFixed(2)}x` : '-');
const row = (cells, widths) => cells.map((c, i) => String(c).padEnd(widths[i] ?? 0)).join('  ');

/** `count` notes of about `bytes` each; the ones the bench opens lie where it opens them. */
function manyNotes(count, bytes) {
  const words = 'lorem ipsum dolor sit amet, 买菜 周报 consectetur adipiscing elit, sed do eiusmod tempor ';
  const now = Date.now();
  return Array.from({ length: count }, (_, i) => ({
    content: `note ${i + 1} ${words.repeat(Math.ceil(bytes / words.length))}`.slice(0, bytes),
    create_time: now - i * 60_000,
    update_time: now - i * 60_000,
    pos_x: place(i + 1).x,
    pos_y: place(i + 1).y,
  }));
}

/** The slope of the least-squares line through the figures (one a window). */
function slope(ys) {
  const xs = ys.map((_, i) => i);
  const mx = xs.reduce((a, b) => a + b) / xs.length;
  const my = ys.reduce((a, b) => a + b) / ys.length;
  return xs.reduce((s, x, i) => s + (x - mx) * (ys[i] - my), 0) / xs.reduce((s, x) => s + (x - mx) ** 2, 0);
}

async function openWindow(app, id) {
  await app.switchToPanel();
  const { x, y, w, h } = place(id);
  const done = await inPage(app.driver, `async (ipc, args) => ipc.invoke('create_note_window', args)`,
    { noteId: id, x, y, w, h, bgColor: '#fef08a', isTop: false });
  if (done.err) throw new Error(done.err);
}

/** Page round trips of `query` from the panel, in ms. */
async function selectTimes(app, query, count) {
  await app.switchToPanel();
  const timed = await inPage(app.driver, `async (ipc, query, count) => {
    const db = await ipc.invoke('plugin:sql|load', { db: 'sqlite:notes.db' });
    const times = [];
    let rows = 0;
    for (let i = 0; i < count; i++) {
      const t = performance.now();
      rows = (await ipc.invoke('plugin:sql|select', { db, query, values: [] })).length;
      times.push(performance.now() - t);
    }
    return { times, rows };
  }`, query, count);
  if (timed.err) throw new Error(timed.err);
  return timed.ok;
}

/** bench_floor_sql's figures for `query` on the file: {median, min, max, bytes}. */
async function floorSelect(file, query, runs) {
  const { stdout } = await run(benchHelper('bench_floor_sql'), [file, query, String(runs)]);
  return JSON.parse(stdout);
}

/** The same for the host's own part of the select (bench_bridge_sql: message in, reply text out). */
async function bridgeSelect(file, query, runs) {
  const { stdout } = await run(benchHelper('bench_bridge_sql'), [dirname(file), query, String(runs)]);
  return JSON.parse(stdout);
}

/** The select's lines: the page's round trip and the host's part, each beside the floor. */
function printSelect(what, { page, host, floor }) {
  const f = (x) => `${x.median.toFixed(1)} ms [${x.min.toFixed(1)}..${x.max.toFixed(1)}]`;
  console.log(`${what}: floor (SQLite and the JSON writer in one C++ program, ${(floor.bytes / 1048576).toFixed(1)} MiB of JSON) ${f(floor)}`);
  console.log(`  the host's part (message read, statement run, reply written; bench_bridge_sql): ${f(host)}   ${ratio(host.median, floor.median)} the floor`);
  console.log(`  page round trip (the host's part, WebKit carrying the reply and the page's JSON.parse): ${spread(page, 1)}   ${ratio(median(page), floor.median)} the floor`);
}

/** One start with `count` notes of 2 KB: openings, memory per window and, at 5,000, the select. */
async function atScale(count) {
  const home = homeWithNotes(manyNotes(count, 2048).map((note, i) => (i < RUNS ? { ...note, bg_color: measured(i) } : note)));
  const app = await startApp({ home });
  const figures = { count, opening: [], dirty: NaN, uss: NaN, crowded: [], select: null };
  try {
    await waitForPanel(app);
    for (let round = 0; round < RUNS; round++) figures.opening.push((await timeOpening(app, round + 1, measured(round))).screen);
    const memory = [await steadyMemory(app.pid, { settleMs: 3000, samples: 5 })];
    for (let id = RUNS + 1; id <= RUNS + MEMORY_WINDOWS; id++) {
      await openWindow(app, id);
      memory.push(await steadyMemory(app.pid, { settleMs: 3000, samples: 5 }));
    }
    figures.dirty = slope(memory.map((m) => m.dirty));
    figures.uss = slope(memory.map((m) => m.uss));
    if (count === SCALES[0]) {
      // One more with 20 open: the rest opened, then timed notes of their own colours.
      for (let id = RUNS + MEMORY_WINDOWS + 1; id <= 20; id++) await openWindow(app, id);
      for (let round = 0; round < RUNS; round++) {
        const id = 21 + round;
        await app.switchToPanel();
        await inPage(app.driver, `async (ipc, id, colour) => {
          const db = await ipc.invoke('plugin:sql|load', { db: 'sqlite:notes.db' });
          await ipc.invoke('plugin:sql|execute', { db, query: 'UPDATE notes SET bg_color = ? WHERE id = ?', values: [colour, id] });
        }`, id, measured(round + 3));
        figures.crowded.push((await timeOpening(app, id, measured(round + 3))).screen);
      }
    }
    if (count === 5000) {
      const page = await selectTimes(app, LIVE_NOTES, Math.max(RUNS, 5));
      figures.select = { page: page.times, rows: page.rows, floor: await floorSelect(app.dbPath, LIVE_NOTES, Math.max(RUNS, 5)),
        host: await bridgeSelect(app.dbPath, LIVE_NOTES, Math.max(RUNS, 5)) };
    }
  } finally {
    await app.stop();
  }
  return figures;
}

function panelNotes(count) {
  const words = ['milk', 'meeting', 'call', 'invoice', '买菜', '周报', 'dentist', 'book', 'train', 'gift'];
  const now = Date.now();
  return Array.from({ length: count }, (_, i) => ({
    content: `${words[i % words.length]} note ${i} ${'lorem ipsum '.repeat(i % 7)}`,
    is_top: i % 50 === 0 ? 1 : 0,
    create_time: now - i * 3_600_000,
    update_time: now - i * 1_800_000,
  }));
}

/** The panel with 10,000 notes: list shown from exec, the load beside its floor, search and sort. */
async function panelAtTenThousand() {
  const notes = panelNotes(10000);
  const shown = [];
  let load = null;
  let search = [];
  let sort = [];
  for (let r = 0; r < RUNS; r++) {
    const started = await startTo(notes, '[App] render: notes=10000, loading=false');
    shown.push(started.ms);
    const { app } = started;
    try {
      if (r === 0) {
        await waitForPanel(app);
        const page = await selectTimes(app, LIVE_NOTES, Math.max(RUNS, 5));
        load = { page: page.times, floor: await floorSelect(app.dbPath, LIVE_NOTES, Math.max(RUNS, 5)),
          host: await bridgeSelect(app.dbPath, LIVE_NOTES, Math.max(RUNS, 5)) };
        const queries = ['m', 'mi', 'mil', 'milk', '', 'c', 'ca', 'cal', 'call', '', '买', '买菜', '', 'note 9', ''];
        const s = await app.driver.executeAsyncScript(LATENCY, 'search', queries);
        if (s.error) throw new Error(s.error);
        search = s.times;
        const keys = ['content', 'create_time', 'update_time'];
        const o = await app.driver.executeAsyncScript(LATENCY, 'sort', Array.from({ length: 12 }, (_, i) => keys[i % 3]));
        if (o.error) throw new Error(o.error);
        sort = o.times;
      }
    } finally {
      await app.stop();
    }
  }
  return { shown, load, search, sort };
}

async function section(name, body) {
  try {
    await body();
  } catch (error) {
    console.log(`  ${name}: not measured (${String(error?.message ?? error).split('\n')[0]})`);
  }
}

const stolen = stealMeter();
console.log(`Varu Notes with many notes (${RUNS} runs: median [minimum..maximum])`);

if (part('notes')) {
  await section('note windows', async () => {
    const scales = [];
    for (const count of SCALES) scales.push(await atScale(count));
    const widths = [44, 24, 24, 24];
    console.log(row(['live notes of 2 KB', ...scales.map((s) => s.count.toLocaleString('en'))], widths));
    console.log(row(['each further note window, private dirty', ...scales.map((s) => `${s.dirty.toFixed(2)} MiB`)], widths));
    console.log(row(['  its USS', ...scales.map((s) => `${s.uss.toFixed(2)} MiB`)], widths));
    console.log(row(['open one more window (exec to text on screen)', ...scales.map((s) => spread(s.opening))], widths));
    console.log(row(['  ratio to 100 notes', ...scales.map((s) => ratio(median(s.opening), median(scales[0].opening)))], widths));
    const floor20 = await floorOpenings(20, RUNS);
    console.log(`one more with 20 open (100 notes): ${spread(scales[0].crowded)}   floor with 20 (bench_floor_note) ${floor20.toFixed(0)} ms   ${ratio(median(scales[0].crowded), floor20)} the floor`);
    const select = scales.find((s) => s.select)?.select;
    if (select) printSelect(`select of ${select.rows} notes of 2 KB`, select);
  });
}

if (part('select') && !part('notes')) {
  await section('select', async () => {
    const home = homeWithNotes(manyNotes(5000, 2048));
    const app = await startApp({ home });
    try {
      await waitForPanel(app);
      const page = await selectTimes(app, LIVE_NOTES, Math.max(RUNS, 5));
      const floor = await floorSelect(app.dbPath, LIVE_NOTES, Math.max(RUNS, 5));
      const host = await bridgeSelect(app.dbPath, LIVE_NOTES, Math.max(RUNS, 5));
      printSelect(`select of ${page.rows} notes of 2 KB`, { page: page.times, host, floor });
    } finally {
      await app.stop();
    }
  });
}

if (part('panel')) {
  await section('panel with 10,000 notes', async () => {
    const p = await panelAtTenThousand();
    console.log(`panel with 10,000 notes: list shown ${spread(p.shown)} from exec; search median ${median(p.search).toFixed(1)} ms, sort median ${median(p.sort).toFixed(1)} ms`);
    if (p.load) printSelect('  its load of every live note (10,000)', p.load);
  });
}

if (part('reopen')) {
  await section('reopening', async () => {
    const home = await reopenHome(20, { count: 1980, bytes: 5120 });
    try {
      const floor = (await measureReopenFloor(RUNS)).map((ms) => ms ?? Infinity);
      console.log(`20 windows reopened with 2,000 live notes of 5 KB, exec to all 20 showing their text; floor (bench_floor_note, 20 cards) ${spread(floor)}`);
      const screens = [['plain screen', false], ['xcompmgr -n', true],
        ['picom (xrender)', { command: 'picom', args: ['--config', '/dev/null', '--backend', 'xrender'] }]];
      for (const [name, compositor] of screens) {
        const runs = await measureReopen(RUNS, { compositor, home });
        const times = runs.map((r) => r.ms ?? Infinity);
        console.log(`  ${name.padEnd(16)} ${spread(times)}   ${ratio(median(times), median(floor))} the floor   tree private dirty ${spread(runs.map((r) => r.memory.dirty), 0, 'MiB')}`);
      }
    } finally {
      rmSync(home, { recursive: true, force: true });
    }
  });
}

if (part('merge')) {
  // The merge and overwrite restore of 20,000 entries are measured by
  // bench/merge.mjs, which prints its own figures.
  const merge = resolve(import.meta.dirname, 'merge.mjs');
  if (existsSync(merge)) {
    await section('merge', async () => {
      const out = execFileSync(process.execPath, [merge], { env: process.env, encoding: 'utf8', stdio: ['ignore', 'pipe', 2] });
      console.log(out.trimEnd());
    });
  } else {
    console.log('merge and overwrite restore of 20,000 entries: not measured here (HOOK: bench/merge.mjs does not exist yet)');
  }
}

console.log(`load average at the end: ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}; CPU time the hypervisor took over the whole run (steal): ${stolen().toFixed(1)} %`);
process.exit(0);

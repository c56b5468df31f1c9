// The panel with 1000 notes beside the same program with an empty database:
// start-up to the list's first render, search and sort latency, memory of
// the process tree, and the reopening of 20 note windows at start.
import { readFileSync } from 'node:fs';
import { startApp, sleep } from '../e2e/support.mjs';
import { execTime, median, quantile, stealMeter, steadyPss as settledPss } from './processStats.mjs';
import { homeWithNotes, waitForPanel } from '../e2e/panelSupport.mjs';
import { measureReopen, measureReopenFloor } from './reopen.mjs';

const steadyPss = (pid) => settledPss(pid, { settleMs: 2000 });

const RUNS = Number(process.env.VARU_BENCH_RUNS ?? 3);
// VARU_BENCH_ONLY=reopen measures the reopening of 20 note windows alone
// (without and with a compositor).
const ONLY_REOPEN = process.env.VARU_BENCH_ONLY === 'reopen';

// The empty start's fixed waits: ten 1 s rounds of the empty-list loop, and
// three 500 ms retries inside each of the eleven loads that find no note.
const EMPTY_FIXED_WAITS_MS = 10 * 1000 + 11 * 3 * 500;

const fmt = (ms) => `${ms.toFixed(1)} ms`;

/** Waits for a line in the program's standard error; answers when it was seen. */
export async function lineSeen(app, text, timeoutMs = 90000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (app.log().includes(text)) return Date.now();
    await sleep(5);
  }
  throw new Error(`no line "${text}"`);
}

function thousandNotes() {
  const words = ['milk', 'meeting', 'call', 'invoice', '买菜', '周报', 'dentist', 'book', 'train', 'gift'];
  const now = Date.now();
  return Array.from({ length: 1000 }, (_, i) => ({
    content: `${words[i % words.length]} note ${i} ${'lorem ipsum '.repeat(i % 7)}`,
    is_top: i % 50 === 0 ? 1 : 0,
    mode: i % 9 === 0 ? 'todo' : 'normal',
    create_time: now - i * 3_600_000,
    update_time: now - i * 1_800_000,
  })).map((note, i) => (note.mode === 'todo' ? { ...note, content: JSON.stringify([{ text: `item ${i}`, done: i % 2 === 0 }, { text: 'second', done: false }]) } : note));
}

export async function startTo(notes, marker) {
  const app = await startApp({ home: homeWithNotes(notes) });
  const exec = execTime(app.pid);
  const seen = await lineSeen(app, marker);
  return { app, ms: seen - exec };
}

// Each step: change the control, let the page render, and stop the clock
// once the frame that shows the change has been painted.
export const LATENCY = `
  const [kind, values] = arguments;
  const done = arguments[arguments.length - 1];
  const painted = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  (async () => {
    const times = [];
    for (const value of values) {
      await painted();
      const control = kind === 'search' ? document.querySelector('.search-box input') : document.querySelector('select.sort-select');
      const t0 = performance.now();
      control.value = value;
      control.dispatchEvent(new Event(kind === 'search' ? 'input' : 'change', { bubbles: true }));
      await painted();
      times.push(performance.now() - t0);
    }
    return { times, rows: document.querySelectorAll('.note-item').length };
  })().then(done, (e) => done({ error: String(e) }));`;

async function main() {
  const stolen = stealMeter();
  const notes = thousandNotes();
  const startEmpty = [];
  const startFull = [];
  let emptyPss = 0;
  let fullPss = 0;
  let search = [];
  let sort = [];

  for (let run = 0; run < (ONLY_REOPEN ? 0 : RUNS); run++) {
    const empty = await startTo([], '[App] render: notes=0, loading=false');
    startEmpty.push(empty.ms - EMPTY_FIXED_WAITS_MS);
    if (run === 0) emptyPss = await steadyPss(empty.app.pid);
    await empty.app.stop();

    const full = await startTo(notes, '[App] render: notes=1000, loading=false');
    startFull.push(full.ms);
    if (run === 0) {
      await waitForPanel(full.app);
      fullPss = await steadyPss(full.app.pid);
      const queries = ['m', 'mi', 'mil', 'milk', 'milk ', 'milk n', 'milk no', 'milk not', 'milk note', 'milk note 1',
        '', 'c', 'ca', 'cal', 'call', '', '买', '买菜', '', 'zz', '', 'note', 'note 9', ''];
      const s = await full.app.driver.executeAsyncScript(LATENCY, 'search', [...queries, ...queries]);
      if (s.error) throw new Error(s.error);
      search = s.times;
      const keys = ['content', 'create_time', 'update_time'];
      const o = await full.app.driver.executeAsyncScript(LATENCY, 'sort', Array.from({ length: 24 }, (_, i) => keys[i % 3]));
      if (o.error) throw new Error(o.error);
      sort = o.times;
    }
    await full.app.stop();
  }

  // Reopening: 20 notes listed as open, then a start (without a driver)
  // that brings their windows back, read from the screen.
  const reopen = await measureReopen(RUNS);
  // The same under a compositor (xcompmgr -n), as on most desktops: there
  // the transparent note windows are drawn through WebKit's compositing.
  const composited = await measureReopen(RUNS, { compositor: true });
  const picom = await measureReopen(RUNS, { compositor: { command: 'picom', args: ['--config', '/dev/null', '--backend', 'xrender'] } });
  // What WebKitGTK alone needs for the same, on the machine as it is now.
  const floor = await measureReopenFloor(RUNS);

  const emptyMs = median(startEmpty);
  const fullMs = median(startFull);
  if (!ONLY_REOPEN) printStart();
  function printStart() {
    console.log(`start to the list's first render, ${RUNS} runs each (medians):`);
    console.log(`  empty database, less its ${EMPTY_FIXED_WAITS_MS} ms of fixed waits: ${fmt(emptyMs)}  [${startEmpty.map(fmt).join(', ')}]`);
    console.log(`  1000 notes:                                              ${fmt(fullMs)}  [${startFull.map(fmt).join(', ')}]`);
    console.log(`  ratio 1000 notes / empty: ${(fullMs / emptyMs).toFixed(2)} (target at most 1.3)`);
    console.log(`search keystroke to the painted list (1000 notes, ${search.length} keys): median ${fmt(median(search))}, p90 ${fmt(quantile(search, 0.9))}, max ${fmt(Math.max(...search))} (target median under 33 ms)`);
    console.log(`sort change to the painted list (${sort.length} changes): median ${fmt(median(sort))}, p90 ${fmt(quantile(sort, 0.9))}, max ${fmt(Math.max(...sort))} (target median under 33 ms)`);
    console.log(`memory (PSS of the process tree): empty panel ${emptyPss.toFixed(1)} MiB, 1000-note list ${fullPss.toFixed(1)} MiB, difference ${(fullPss - emptyPss).toFixed(1)} MiB (target under 25 MiB)`);
  }
  const reopenMs = printReopen('no compositor', reopen, ' (target under 2000 ms)');
  const floorTimes = floor.map((ms) => ms ?? Infinity);
  const floorMs = median(floorTimes);
  console.log(`  floor: WebKitGTK alone putting the 20 cards with their text on the screen from exec (bench_floor_note: one web process, static pages, no panel), ${RUNS} runs: median ${fmt(floorMs)}  [${floorTimes.map(fmt).join(', ')}]; the program takes ${(reopenMs / floorMs).toFixed(2)} times the floor`);
  printReopen('under xcompmgr -n', composited, ' (target under 1600 ms)');
  printReopen('under picom (xrender)', picom, ' (target under 1600 ms)');
  /** Prints one reopening case and answers its median time. */
  function printReopen(screen, runs, target) {
    const times = runs.map((r) => r.ms ?? Infinity);
    console.log(`reopening 20 note windows, ${screen}, exec to all 20 showing their text on the screen (no driver), ${RUNS} runs: median ${fmt(median(times))}  [${times.map(fmt).join(', ')}]${target}`);
    console.log(`  windows that looked black (mapped, nothing drawn) on the way, per run: [${runs.map((r) => r.blank).join(', ')}]; that showed their card without its text: [${runs.map((r) => r.cardOnly).join(', ')}]`);
    console.log(`  windows by what their place looked like before their text, per run (desktop not counted; white or other where the panel lies beneath): ${runs.map((r) => JSON.stringify(r.before)).join(' ')}`);
    const mib = (key) => median(runs.map((r) => r.memory[key])).toFixed(1);
    console.log(`  memory of the process tree with the 20 windows open (medians, MiB): PSS ${mib('pss')}, USS ${mib('uss')}, private dirty ${mib('dirty')}`);
    return median(times);
  }
  console.log(`  load average at the end: ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}; CPU time the hypervisor took over the whole run (steal): ${stolen().toFixed(1)} %`);
}

if (import.meta.url === `file://${process.argv[1]}`) {
  main().catch((e) => {
    console.error(e);
    process.exit(1);
  });
}

// Round trips through the command router and the SQL bridge, and the memory
// each further note window adds, measured in the real program.
import { eventually, inPage, startApp } from '../e2e/support.mjs';
import { steadyPss as settledPss, tree } from './processStats.mjs';

const settle = (ms) => new Promise((r) => setTimeout(r, ms));

const steadyPss = (pid) => settledPss(pid, { settleMs: 3000, samples: 9, everyMs: 500 });
// Every process below `pid`, found while they are still its descendants.
function descendants(pid) {
  return tree(pid).slice(1);
}

function killAll(pids) {
  for (const p of pids) {
    try { process.kill(p, 'SIGKILL'); } catch { /* gone */ }
  }
}

const app = await startApp();
// The program's web and network processes outlive it for a while when it
// ends, and they hold the driver's output pipe open: the script would wait
// for them after its figures. So their ids are taken while they are still
// the program's, the stop is bounded, and whatever is left is ended.
let leftovers = [];
let failed = false;
try {
  const { driver } = app;
  const timing = await inPage(driver, `async (ipc) => {
    const median = (v) => { v.sort((a, b) => a - b); return v[Math.floor(v.length / 2)]; };
    // The page's clock is coarse, so each figure is a batch of calls divided out.
    const noop = [];
    for (let b = 0; b < 25; b++) {
      const t = performance.now();
      for (let i = 0; i < 40; i++) await ipc.invoke('debug_log', { message: '' });
      noop.push((performance.now() - t) / 40);
    }
    const db = await ipc.invoke('plugin:sql|load', { db: 'sqlite:notes.db' });
    await ipc.invoke('plugin:sql|execute', { db, query: 'CREATE TABLE IF NOT EXISTS bench (id INTEGER PRIMARY KEY, content TEXT, x REAL, y REAL, t INTEGER)', values: [] });
    await ipc.invoke('plugin:sql|execute', { db, query: 'DELETE FROM bench', values: [] });
    await ipc.invoke('plugin:sql|execute', { db, query: "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) INSERT INTO bench (content, x, y, t) SELECT 'note text number ' || i, i * 1.5, i, 1700000000000 + i FROM n", values: [] });
    const select = [];
    for (let i = 0; i < 30; i++) {
      const t = performance.now();
      const rows = await ipc.invoke('plugin:sql|select', { db, query: 'SELECT * FROM bench', values: [] });
      if (rows.length !== 1000) throw new Error('expected 1000 rows');
      select.push(performance.now() - t);
    }
    return { noop: median(noop), select: median(select) };
  }`);
  if (timing.err) throw new Error(timing.err);
  console.log(`invoke round trip (debug_log, empty message)  median ${timing.ok.noop.toFixed(3)} ms (batches of 40)   target < 1 ms`);
  console.log(`bridge select of 1000 rows                     median ${timing.ok.select.toFixed(2)} ms   target < 20 ms`);

  const pid = app.pid;
  let opened = 0;
  const open = async (count) => {
    for (let id = 1; id <= count; id++) {
      if (id <= opened) continue;
      await inPage(driver, `async (ipc, id) => ipc.invoke('create_note_window',
        { noteId: id, x: 20 * id, y: 20 * id, w: 260, h: 220, bgColor: '#fef08a', isTop: false })`, id);
    }
    opened = count;
    await eventually(async () => (await driver.getAllWindowHandles()).length === count + 1, 30000);
    return steadyPss(pid);
  };
  const base = await steadyPss(pid);
  const one = await open(1);
  const ten = await open(10);
  console.log(`memory (PSS, tree)  panel only ${base.toFixed(1)} MiB, 1 note window ${one.toFixed(1)} MiB, 10 note windows ${ten.toFixed(1)} MiB`);
  console.log(`each further note window  first ${(one - base).toFixed(2)} MiB, next nine ${((ten - one) / 9).toFixed(2)} MiB each   target < 2 MiB`);
  leftovers = descendants(pid);
} catch (error) {
  failed = true;
  console.error(error);
} finally {
  leftovers.push(...descendants(process.pid));
  await Promise.race([app.stop(), settle(15000)]);
  killAll([...leftovers, ...descendants(process.pid)]);
}
process.exit(failed ? 1 : 0);

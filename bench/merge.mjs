// A merge, a second merge of the same file and an overwrite restore of a
// 20,000-entry backup through the panel's real file dialog, over a database
// of 2000 notes: the time from the dialog's answer to the import's end (the
// page's reload of its notes), the peak of the process tree's memory above
// the figure before, and the panel's longest stall meanwhile (the largest
// gap of a 5 ms timer in the panel page, the longest a click would wait).
// VARU_BENCH_RUNS runs (default 3), each a fresh program and database;
// VARU_BENCH_ENTRIES sets the file's size (default 20000).
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { answerFileDialog, click, dismissMessage, homeWithNotes, openTab, text, until_, waitForPanel, $$ } from '../e2e/panelSupport.mjs';
import { afterMerge, backupEntries, heldNotes, writeBackup } from '../e2e/bigMerge.mjs';
import { sleep, startApp } from '../e2e/support.mjs';
import { median, pssMiB, stealMeter, steadyPss } from './processStats.mjs';

const RUNS = Number(process.env.VARU_BENCH_RUNS ?? 3);
const ENTRIES = Number(process.env.VARU_BENCH_ENTRIES ?? 20000);

// Two probes in the panel page: a 5 ms timer (the page's own thread), and a
// trivial command every 20 ms whose answer comes through the host's main
// thread, which also carries the panel's clicks and keys to the page.
const PROBE = `
  const s = window.__stallProbe ?? (window.__stallProbe = { max: 0, hostMax: 0, last: 0, on: false });
  s.max = 0; s.hostMax = 0; s.last = performance.now();
  if (!s.on) {
    s.on = true;
    const tick = () => { const now = performance.now(); s.max = Math.max(s.max, now - s.last); s.last = now; setTimeout(tick, 5); };
    setTimeout(tick, 5);
    const ipc = window.__VARU_IPC__;
    (async () => {
      for (;;) {
        const t = performance.now();
        await ipc.invoke('plugin:window|is_minimized', { label: ipc.label }).catch(() => undefined);
        s.hostMax = Math.max(s.hostMax, performance.now() - t);
        await new Promise((r) => setTimeout(r, 20));
      }
    })();
  }`;

const reloads = (app) => app.log().split('[loadNotes] DB 已有数据').length - 1;

/** Samples the tree's PSS every 100 ms until stopped; answers the peak. */
function peakMeter(pid) {
  let peak = 0;
  let on = true;
  const done = (async () => {
    while (on) {
      try { peak = Math.max(peak, pssMiB(pid)); } catch { /* a process went away */ }
      await sleep(100);
    }
  })();
  return async () => { on = false; await done; return peak; };
}

/** One import through the dialog: seconds from the answer to the reload, peak memory above `idle`, longest stall. */
async function importOnce(app, button, file, message) {
  const idle = await steadyPss(app.pid, { settleMs: 1500, samples: 5, everyMs: 200 });
  await app.driver.executeScript(PROBE);
  const before = reloads(app);
  await click(app, button);
  const stopPeak = peakMeter(app.pid);
  await answerFileDialog(app, '恢复便签数据', file, { save: false });
  const t0 = Date.now();
  await until_(() => reloads(app) > before, 'the import to end', 300000);
  // The page has drawn what it reloaded once it runs a script again.
  await app.driver.executeScript('return 1');
  const ms = Date.now() - t0;
  await sleep(300);
  const peak = await stopPeak();
  const { max: stall, hostMax: hostStall } = await app.driver.executeScript('return window.__stallProbe');
  if (message) await dismissMessage(app, message);
  return { ms, above: peak - idle, stall, hostStall };
}

async function main() {
  const stolen = stealMeter();
  const entries = backupEntries(ENTRIES);
  const expected = afterMerge(ENTRIES);
  const work = mkdtempSync(join(tmpdir(), 'varu-bench-merge-'));
  const file = join(work, 'backup.json');
  const bytes = writeBackup(file, entries);
  const cases = { merge: [], again: [], overwrite: [] };
  try {
    for (let run = 0; run < RUNS; run++) {
      const app = await startApp({ home: homeWithNotes(heldNotes()) });
      try {
        await waitForPanel(app);
        // The dialogs are answered through the window manager: wait until it is up.
        await until_(async () => (await app.xrun('xprop', ['-root', '_NET_SUPPORTED']).catch(() => '')).includes('_NET_ACTIVE_WINDOW'), 'the window manager', 30000);
        await openTab(app, 1);
        await until_(async () => (await $$(app, '.settings-card')).length === 13, 'the settings');
        cases.merge.push(await importOnce(app, '.restore-merge', file, await text('zh-CN', 'alert.mergeSuccess', { count: expected.written })));
        if (app.notes().length !== expected.rows.length) throw new Error(`the merge left ${app.notes().length} rows, expected ${expected.rows.length}`);
        cases.again.push(await importOnce(app, '.restore-merge', file, null));
        if (app.notes().length !== expected.rows.length) throw new Error('the second merge changed the rows');
        cases.overwrite.push(await importOnce(app, '.restore-overwrite', file, await text('zh-CN', 'alert.restoreSuccess', { count: entries.length })));
        if (app.notes().length !== entries.length) throw new Error(`the restore left ${app.notes().length} rows`);
      } finally {
        await app.stop();
      }
    }
  } finally {
    rmSync(work, { recursive: true, force: true });
  }

  const fileMiB = bytes / 2 ** 20;
  console.log(`import of a ${entries.length}-entry backup (${fileMiB.toFixed(1)} MiB) over ${heldNotes().length} notes, ${RUNS} runs (median [min, max]):`);
  const show = (values, unit, digits) => `${median(values).toFixed(digits)} ${unit} [${Math.min(...values).toFixed(digits)}, ${Math.max(...values).toFixed(digits)}]`;
  const lines = [
    ['merge', cases.merge, `writes ${expected.written}; target under 2 s`],
    ['second merge of the same file', cases.again, 'writes nothing; target under 1 s'],
    ['overwrite restore', cases.overwrite, 'target under 2 s'],
  ];
  for (const [name, runs, target] of lines) {
    console.log(`  ${name}: ${show(runs.map((r) => r.ms / 1000), 's', 2)} (${target})`);
    console.log(`    peak PSS of the tree above before: ${show(runs.map((r) => r.above), 'MiB', 1)} (target under ${(2 * fileMiB).toFixed(1)} MiB, twice the file); longest panel stall: page ${show(runs.map((r) => r.stall), 'ms', 0)}, a command's round trip through the host ${show(runs.map((r) => r.hostStall), 'ms', 0)} (target under 100 ms)`);
  }
  console.log(`  CPU time the hypervisor took over the whole run (steal): ${stolen().toFixed(1)} %`);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});

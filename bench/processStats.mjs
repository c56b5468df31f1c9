// Figures the benchmarks and the end-to-end tests share: medians and
// quantiles of samples, the program's processes, when one was executed, their
// wake-ups and their threads' CPU time, and the memory of the program's
// process tree (host, web and network processes).
import { readdirSync, readFileSync } from 'node:fs';

export const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

export const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * q))];
};

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** The machine's CPU time so far from /proc/stat, in clock ticks: all of it and the hypervisor's steal. */
function cpuTicks() {
  const fields = readFileSync('/proc/stat', 'utf8').split('\n')[0].trim().split(/\s+/).slice(1).map(Number);
  // user nice system idle iowait irq softirq steal (guest time is counted in user)
  return { all: fields.slice(0, 8).reduce((a, b) => a + b, 0), steal: fields[7] ?? 0 };
}

/**
 * Starts counting the share of the machine's CPU time that the hypervisor
 * took (steal) on a virtual machine; the answer, called later, is that share
 * in percent since the start. Timings taken while it is high are not the
 * program's own.
 */
export function stealMeter() {
  const start = cpuTicks();
  return () => {
    const now = cpuTicks();
    const all = now.all - start.all;
    return all > 0 ? (100 * (now.steal - start.steal)) / all : 0;
  };
}

/** The fields of /proc/<pid>/stat: the command name, and those after it from the state on. */
function stat(pid) {
  const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
  // The command name may hold spaces and parentheses; the fields after it are fixed.
  return { name: text.slice(text.indexOf('(') + 1, text.lastIndexOf(')')), fields: text.slice(text.lastIndexOf(')') + 2).split(' ') };
}

/**
 * The processes whose parent is `pid`, with their command names (cut by the
 * kernel to 15 characters) and start times (clock ticks since boot).
 */
export function children(pid) {
  const out = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const { name, fields } = stat(entry);
      if (Number(fields[1]) === pid) out.push({ pid: Number(entry), name, started: Number(fields[19]) });
    } catch { /* gone */ }
  }
  return out;
}

/** When process `pid` was executed, in epoch milliseconds (the kernel counts in 10 ms ticks). */
export function execTime(pid) {
  const startTicks = Number(stat(pid).fields[19]);
  const uptime = Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]);
  return Date.now() - (uptime - startTicks / 100) * 1000;
}

/** How many times process `pid` has been switched off a CPU so far (voluntary and not): its wake-ups. */
export function contextSwitches(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(/^voluntary_ctxt_switches:\s+(\d+)/m.exec(status)[1]) + Number(/^nonvoluntary_ctxt_switches:\s+(\d+)/m.exec(status)[1]);
}

/** The process and all its descendants, parents first. */
export function tree(pid) {
  const pids = [pid];
  for (let i = 0; i < pids.length; i++) {
    try {
      const kids = readFileSync(`/proc/${pids[i]}/task/${pids[i]}/children`, 'utf8').trim();
      if (kids) pids.push(...kids.split(/\s+/).map(Number));
    } catch { /* gone */ }
  }
  return pids;
}

/** CPU time of every thread in the tree, in ns: Map "comm/tid name" → [ns, wake-ups]. */
export function threadTimes(pid) {
  const out = new Map();
  for (const p of tree(pid)) {
    let comm = '?';
    try { comm = readFileSync(`/proc/${p}/comm`, 'utf8').trim(); } catch { continue; }
    let tids = [];
    try { tids = readdirSync(`/proc/${p}/task`); } catch { continue; }
    for (const tid of tids) {
      try {
        // schedstat: time on a CPU (ns), time waiting for one, times run.
        const [ns, , runs] = readFileSync(`/proc/${p}/task/${tid}/schedstat`, 'utf8').trim().split(' ').map(Number);
        const name = readFileSync(`/proc/${p}/task/${tid}/comm`, 'utf8').trim();
        out.set(`${comm}/${tid} ${name}`, [ns, runs]);
      } catch { /* gone */ }
    }
  }
  return out;
}

/** A sum over the tree's smaps_rollup fields, in MiB. */
function rollupMiB(pid, fields) {
  let kib = 0;
  for (const p of tree(pid)) {
    try {
      const text = readFileSync(`/proc/${p}/smaps_rollup`, 'utf8');
      for (const field of fields) kib += Number(new RegExp(`^${field}:\\s+(\\d+)`, 'm').exec(text)?.[1] ?? 0);
    } catch { /* gone */ }
  }
  return kib / 1024;
}

/** Proportional set size of the whole tree, in MiB. */
export const pssMiB = (pid) => rollupMiB(pid, ['Pss']);

/** Unique set size (pages no other process maps) of the whole tree, in MiB. */
export const ussMiB = (pid) => rollupMiB(pid, ['Private_Clean', 'Private_Dirty']);

/**
 * The tree's PSS moves with collection and caches: the median of samples
 * taken `everyMs` apart once the pages have had `settleMs` to settle.
 */
export async function steadyPss(pid, { settleMs = 3000, samples = 7, everyMs = 300 } = {}) {
  return (await steadyMemory(pid, { settleMs, samples, everyMs })).pss;
}

/**
 * The tree's PSS without its file-backed pages: anonymous memory and shared
 * memory, in MiB. One more window maps no further files, but the PSS of the
 * files it shares moves whenever other programs on the machine map them or
 * end, so this part is the steady one.
 */
export const pssAnonMiB = (pid) => rollupMiB(pid, ['Pss_Anon', 'Pss_Shmem']);

/** Pages the tree wrote that no other process maps, in MiB. */
export const dirtyMiB = (pid) => rollupMiB(pid, ['Private_Dirty']);

/**
 * Like steadyPss, with the tree's USS, its PSS without file-backed pages and
 * its private dirty pages beside it: {pss, uss, pssAnon, dirty} in MiB.
 */
export async function steadyMemory(pid, { settleMs = 3000, samples = 7, everyMs = 300 } = {}) {
  await sleep(settleMs);
  const figures = { pss: pssMiB, uss: ussMiB, pssAnon: pssAnonMiB, dirty: dirtyMiB };
  const taken = Object.fromEntries(Object.keys(figures).map((k) => [k, []]));
  for (let i = 0; i < samples; i++) {
    for (const [k, read] of Object.entries(figures)) taken[k].push(read(pid));
    await sleep(everyMs);
  }
  return Object.fromEntries(Object.entries(taken).map(([k, v]) => [k, median(v)]));
}

// Figures the benchmarks share: medians and quantiles of samples, and the
// memory of the program's process tree (host, web and network processes).
import { readFileSync } from 'node:fs';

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
 * taken 300 ms apart once the pages have had `settleMs` to settle.
 */
export async function steadyPss(pid, { settleMs = 3000, samples = 7 } = {}) {
  return (await steadyMemory(pid, { settleMs, samples })).pss;
}

/** Like steadyPss, with the tree's USS beside it: {pss, uss} in MiB. */
export async function steadyMemory(pid, { settleMs = 3000, samples = 7 } = {}) {
  await sleep(settleMs);
  const pss = [];
  const uss = [];
  for (let i = 0; i < samples; i++) {
    pss.push(pssMiB(pid));
    uss.push(ussMiB(pid));
    await sleep(300);
  }
  return { pss: median(pss), uss: median(uss) };
}

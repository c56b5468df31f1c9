// Where a process tree's memory lies: PSS, USS and private dirty bytes of
// each process (host, web process, network process) split by the kind of
// mapping that holds it. Library pages count as private whenever no other
// process on the machine maps them, so USS moves with what else runs; the
// private dirty bytes do not.
import { readFileSync } from 'node:fs';
import { tree } from './processStats.mjs';

/** The kind of memory a mapping's path names. */
export function mappingKind(path) {
  if (path === '') return 'anonymous';
  if (path === '[heap]') return 'brk heap';
  if (path.startsWith('[stack')) return 'stacks';
  if (path.startsWith('[anon:')) return `anonymous ${path.slice(6, -1)}`;
  if (path.startsWith('/memfd:') || path.startsWith('/dev/shm/') || path.startsWith('/SYSV')) return 'shared memory';
  if (path.startsWith('/dev/dri')) return 'gpu';
  if (/\.so(\.|$)/.test(path)) return 'libraries';
  if (path.startsWith('/usr/share/fonts') || /\.(ttf|otf|ttc|pcf)(\.gz)?$/.test(path)) return 'fonts';
  if (path.startsWith('[')) return 'kernel';
  return 'other files';
}

/** The process's role in the tree, from its command name. */
function role(pid) {
  try {
    const comm = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
    if (/WebProces/i.test(comm)) return 'web';
    if (/NetworkPr/i.test(comm)) return 'network';
    return comm.startsWith('varu') ? 'host' : comm;
  } catch {
    return null;
  }
}

/** {role: {kind: {pss, uss, dirty}}} in KiB for every process of the tree. */
export function memoryMap(pid) {
  const out = {};
  for (const p of tree(pid)) {
    const who = role(p);
    if (!who) continue;
    let text;
    try {
      text = readFileSync(`/proc/${p}/smaps`, 'utf8');
    } catch {
      continue;
    }
    const kinds = (out[who] ??= {});
    let current = null;
    for (const line of text.split('\n')) {
      const header = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \d+\s*(.*)$/.exec(line);
      if (header) {
        current = (kinds[mappingKind(header[1].trim())] ??= { pss: 0, uss: 0, dirty: 0 });
        continue;
      }
      const field = /^(Pss|Private_Clean|Private_Dirty):\s+(\d+) kB/.exec(line);
      if (!field || !current) continue;
      if (field[1] === 'Pss') current.pss += Number(field[2]);
      else {
        current.uss += Number(field[2]);
        if (field[1] === 'Private_Dirty') current.dirty += Number(field[2]);
      }
    }
  }
  return out;
}

/** Flattens a memory map to {"role kind": {pss, uss, dirty}} plus "role total" rows. */
export function flatten(map) {
  const rows = {};
  for (const [who, kinds] of Object.entries(map)) {
    const total = { pss: 0, uss: 0, dirty: 0 };
    for (const [kind, v] of Object.entries(kinds)) {
      rows[`${who} ${kind}`] = v;
      total.pss += v.pss;
      total.uss += v.uss;
      total.dirty += v.dirty;
    }
    rows[`${who} total`] = total;
  }
  return rows;
}

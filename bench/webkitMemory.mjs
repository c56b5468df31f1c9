// What the memory of each further note window is, in WebKit's and
// JavaScriptCore's own figures. The program reopens 1, 10 and 20 note windows
// on a display of its own, with WebKit's remote inspector serving on a local
// port; after the windows have settled, the inspector's memory tracking gives
// the notes' web process by category (script heap, other), and with 20
// windows a heap snapshot gives the script objects by class. Prints the cost
// of one more window (slope over 1 to 20) per category, the script heap after
// a full collection (what of it was garbage not yet collected), and the
// heaviest classes of objects per note page.
import { cpSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import WebSocket from 'ws';
import { displayEnv, freePort, sleep, startDisplay } from '../e2e/support.mjs';
import { startProgram, stopProgram } from './detachedProgram.mjs';
import { REOPEN_COUNT, reopenHome } from './reopenHome.mjs';

const OPEN_COUNTS = [1, 10, REOPEN_COUNT];
const SETTLE_MS = Number(process.env.VARU_BENCH_SETTLE_MS ?? 15000);
const MIB = 1024 * 1024;

/** The inspector's targets, read from its HTTP page: [{url, socket}]. */
async function targets(port) {
  const html = await (await fetch(`http://127.0.0.1:${port}/`)).text();
  return [...html.matchAll(/targeturl">([^<]*)<.*?'(\/socket\/[0-9/]+\/WebPage)'/g)].map((m) => ({ url: m[1], socket: m[2] }));
}

/** A protocol session with one page: send(method, params) answers with its result. */
async function inspect(port, socket) {
  const ws = new WebSocket(`ws://127.0.0.1:${port}${socket}`, { maxPayload: 1 << 30 });
  const answers = new Map();
  const events = [];
  let page = null;
  let nextId = 1;
  const created = new Promise((done) => {
    ws.on('message', (data) => {
      const message = JSON.parse(data.toString());
      if (message.method === 'Target.targetCreated') {
        page = message.params.targetInfo.targetId;
        done();
      } else if (message.method === 'Target.dispatchMessageFromTarget') {
        const inner = JSON.parse(message.params.message);
        if (inner.id && answers.has(inner.id)) {
          answers.get(inner.id)(inner);
          answers.delete(inner.id);
        } else if (inner.method) events.push(inner);
      }
    });
  });
  await created;
  const send = (method, params = {}) =>
    new Promise((done, fail) => {
      const id = nextId++;
      answers.set(id, (reply) => (reply.error ? fail(new Error(`${method}: ${reply.error.message}`)) : done(reply.result)));
      ws.send(JSON.stringify({ id, method: 'Target.sendMessageToTarget', params: { targetId: page, message: JSON.stringify({ id, method, params }) } }));
    });
  return { send, events, close: () => ws.close() };
}

/** The web process's memory by WebKit's categories, in MiB, from its second tracking sample. */
async function categories(session) {
  const from = session.events.length;
  await session.send('Memory.startTracking');
  for (let i = 0; i < 100; i++) {
    const samples = session.events.slice(from).filter((e) => e.method === 'Memory.trackingUpdate');
    if (samples.length >= 2) {
      await session.send('Memory.stopTracking');
      return Object.fromEntries(samples[1].params.event.categories.map((c) => [c.type, c.size / MIB]));
    }
    await sleep(100);
  }
  throw new Error('no memory samples from the inspector');
}

/** The snapshot's objects by class: [{name, count, bytes}], heaviest first. */
function byClass(snapshot) {
  const rows = new Map();
  for (let i = 0; i < snapshot.nodes.length; i += 4) {
    const name = snapshot.nodeClassNames[snapshot.nodes[i + 2]];
    const row = rows.get(name) ?? { name, count: 0, bytes: 0 };
    row.count++;
    row.bytes += snapshot.nodes[i + 1];
    rows.set(name, row);
  }
  return [...rows.values()].sort((a, b) => b.bytes - a.bytes);
}

async function measure(open, home) {
  const copy = mkdtempSync(join(tmpdir(), 'varu-webkit-memory-'));
  cpSync(home, copy, { recursive: true, filter: (f) => !f.endsWith('.sock') });
  const port = await freePort();
  const screen = await startDisplay();
  const program = startProgram(displayEnv(screen.display, copy, { WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${port}` }));
  try {
    let notes = [];
    for (let i = 0; i < 300 && notes.length < open; i++) {
      await sleep(100);
      notes = await targets(port).then((list) => list.filter((t) => t.url.includes('note.html')), () => []);
    }
    if (notes.length < open) throw new Error(`${notes.length} of ${open} note pages came up`);
    await sleep(SETTLE_MS);
    const session = await inspect(port, notes[0].socket);
    try {
      await session.send('Memory.enable');
      const before = await categories(session);
      if (open !== REOPEN_COUNT) return { before };
      await session.send('Heap.enable');
      const { snapshotData } = await session.send('Heap.snapshot');
      await session.send('Heap.gc');
      const collected = await categories(session);
      return { before, collected, classes: byClass(JSON.parse(snapshotData)) };
    } finally {
      session.close();
    }
  } finally {
    await stopProgram(program);
    await screen.stop();
    rmSync(copy, { recursive: true, force: true });
  }
}

/** The slope of the least-squares line through the points (x, y). */
function slope(points) {
  const mx = points.reduce((s, [x]) => s + x, 0) / points.length;
  const my = points.reduce((s, [, y]) => s + y, 0) / points.length;
  return points.reduce((s, [x, y]) => s + (x - mx) * (y - my), 0) / points.reduce((s, [x]) => s + (x - mx) ** 2, 0);
}

const results = new Map();
for (const open of OPEN_COUNTS) {
  const home = await reopenHome(open);
  try {
    results.set(open, await measure(open, home));
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}

const kinds = Object.keys(results.get(REOPEN_COUNT).before).filter((kind) => OPEN_COUNTS.some((n) => results.get(n).before[kind] > 0));
const perWindow = (kind) => slope(OPEN_COUNTS.map((n) => [n, results.get(n).before[kind]]));
console.log(`the notes' web process, by WebKit's categories, each further note window (slope over ${OPEN_COUNTS.join(', ')} windows, ${SETTLE_MS / 1000} s after they came up)`);
for (const kind of kinds) {
  console.log(`  ${kind.padEnd(12)} ${perWindow(kind).toFixed(2)} MiB   (${OPEN_COUNTS.map((n) => `${n}: ${results.get(n).before[kind].toFixed(1)}`).join(', ')} MiB)`);
}
console.log(`  together     ${kinds.reduce((s, kind) => s + perWindow(kind), 0).toFixed(2)} MiB`);
const { before, collected, classes } = results.get(REOPEN_COUNT);
console.log(`with ${REOPEN_COUNT} windows, a full collection takes the script heap from ${before.javascript.toFixed(1)} to ${collected.javascript.toFixed(1)} MiB` +
            ` (${((before.javascript - collected.javascript) / REOPEN_COUNT).toFixed(2)} MiB a window not yet collected); other ${before.other.toFixed(1)} -> ${collected.other.toFixed(1)} MiB`);
const live = classes.reduce((s, c) => s + c.bytes, 0);
console.log(`live script objects (heap snapshot): ${(live / REOPEN_COUNT / 1024).toFixed(0)} KiB a note page; the heaviest classes, per note page:`);
for (const c of classes.slice(0, 12)) {
  console.log(`  ${c.name.padEnd(28)} ${(c.count / REOPEN_COUNT).toFixed(0).padStart(6)} objects ${(c.bytes / REOPEN_COUNT / 1024).toFixed(1).padStart(7)} KiB`);
}

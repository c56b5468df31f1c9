// The note window in the real program: how long a window takes from
// create_note_window to its text on screen, how much memory each further
// window costs, and how long a key takes to show in a long note.
import { inPage, startApp, sleep } from '../e2e/support.mjs';
import { median, quantile, steadyPss as settledPss } from './processStats.mjs';
import { bridgeSql, clickAt, focus, noteXWindow, schemaReady } from '../e2e/noteSupport.mjs';

const steadyPss = (pid) => settledPss(pid, { settleMs: 4000 });

async function insertNote(app, id, content) {
  const now = Date.now();
  await bridgeSql(
    app,
    `INSERT INTO notes (id, content, bg_color, font_size, font_color, is_top, is_locked, is_delete, pos_x, pos_y, width, height, mode, create_time, update_time)
     VALUES (?, ?, '#fef08a', 14, '#333333', 0, 0, 0, ?, ?, 260, 220, 'normal', ?, ?)`,
    [id, content, 20 + (id % 30) * 12, 20 + (id % 30) * 10, now, now],
  );
}

/**
 * Opens note `id` from the panel and answers, in ms from the command, when
 * the note's document was ready (domInteractive: the HTML parsed, before the
 * page's script ran, which is as far as a blank page gets) and when its text
 * was first painted (first-contentful-paint, the loading view never shows
 * for a stored note).
 */
async function timeOpening(app, id) {
  await app.switchToPanel();
  const started = await inPage(app.driver, `async (ipc, id) => {
    const t0 = performance.timeOrigin + performance.now();
    await ipc.invoke('create_note_window', { noteId: id, x: 20 + (id % 30) * 12, y: 20 + (id % 30) * 10, w: 260, h: 220, bgColor: '#fef08a', isTop: false });
    return t0;
  }`, id);
  if (started.err) throw new Error(started.err);
  await app.switchToNote(id);
  for (let i = 0; i < 100; i++) {
    const marks = await app.driver.executeScript(`
      const paint = performance.getEntriesByName('first-contentful-paint')[0];
      const nav = performance.getEntriesByType('navigation')[0];
      const text = document.querySelector('textarea.note-body');
      if (!paint || !nav || !text || text.value === '') return null;
      return { origin: performance.timeOrigin, ready: nav.domInteractive, painted: paint.startTime };`);
    if (marks) {
      return {
        floor: marks.origin + marks.ready - started.ok,
        drawn: marks.origin + marks.painted - started.ok,
      };
    }
    await sleep(50);
  }
  throw new Error(`note ${id} never painted its text`);
}

const app = await startApp({ env: { VARU_CONSOLE_TO_STDOUT: '' } });
try {
  await schemaReady(app);
  const pid = app.pid;

  // ------------------------------------------------------------ opening
  const ROUNDS = 7;
  let next = 1000;
  const openingWith = async (others) => {
    const floors = [];
    const drawn = [];
    for (let round = 0; round < ROUNDS; round++) {
      const id = next++;
      await insertNote(app, id, `opening round ${round}: a line of text to draw`);
      const t = await timeOpening(app, id);
      floors.push(t.floor);
      drawn.push(t.drawn);
      await app.switchToPanel();
      await inPage(app.driver, `async (ipc, id) => ipc.invoke('close_note_window', { noteId: id })`, id);
      await sleep(300);
    }
    return { floor: median(floors), drawn: median(drawn) };
  };

  const alone = await openingWith(0);
  // twenty other note windows stay open for the second series
  const base = await steadyPss(pid);
  const pss = [base];
  for (let id = 1; id <= 20; id++) {
    await app.switchToPanel();
    await insertNote(app, id, `note ${id}`);
    await inPage(app.driver, `async (ipc, id) => ipc.invoke('create_note_window', { noteId: id, x: 20 + id * 12, y: 20 + id * 10, w: 260, h: 220, bgColor: '#fef08a', isTop: false })`, id);
    await app.switchToNote(id);
    pss[id] = await steadyPss(pid);
  }
  const crowded = await openingWith(20);

  console.log('note window opening, create_note_window to the text painted (median of %d)', ROUNDS);
  for (const [name, t] of [['0 other note windows ', alone], ['20 other note windows', crowded]]) {
    console.log(`  ${name}  floor ${t.floor.toFixed(0)} ms   note ${t.drawn.toFixed(0)} ms   ratio ${(t.drawn / t.floor).toFixed(2)}   target <= 1.5`);
  }
  console.log('  floor: the same window\'s document parsed, before its script runs (a blank page in the same related web view)');

  console.log(`memory (PSS of the process tree): panel only ${base.toFixed(1)} MiB`);
  for (const n of [1, 5, 10, 20]) {
    console.log(`  ${String(n).padStart(2)} note windows ${pss[n].toFixed(1)} MiB   per window ${((pss[n] - base) / n).toFixed(2)} MiB`);
  }
  // Collection makes single samples jump: the slope of a straight line
  // through all of them, from the first note window to the twentieth.
  const xs = pss.map((_, n) => n).slice(1);
  const ys = pss.slice(1);
  const mx = xs.reduce((a, b) => a + b) / xs.length;
  const my = ys.reduce((a, b) => a + b) / ys.length;
  const slope = xs.reduce((sum, x, i) => sum + (x - mx) * (ys[i] - my), 0) / xs.reduce((sum, x) => sum + (x - mx) ** 2, 0);
  console.log(`  each further note window (slope over 1 to 20 windows) ${slope.toFixed(2)} MiB   target < 1.5 MiB`);

  // ------------------------------------------------------------ typing
  const LONG = 9999;
  const id = 5000;
  const words = 'lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor ';
  await app.switchToPanel();
  await insertNote(app, id, (words.repeat(Math.ceil(LONG / words.length)) + '\n').slice(0, LONG) + '\n');
  await app.switchToPanel();
  await inPage(app.driver, `async (ipc, id) => ipc.invoke('create_note_window', { noteId: id, x: 700, y: 100, w: 400, h: 500, bgColor: '#fef08a', isTop: false })`, id);
  await app.switchToNote(id);
  const win = await noteXWindow(app, 700, 100);
  await sleep(1000);
  // Each key: from its key event reaching the page to the frame that shows
  // it (a frame callback, then a task queued behind that frame's painting).
  await app.driver.executeScript(`
    window.__latency = [];
    const area = document.querySelector('textarea.note-body');
    window.addEventListener('keydown', (e) => {
      if (e.key.length !== 1) return;
      const start = performance.now();
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => window.__latency.push(performance.now() - start);
        channel.port2.postMessage(0);
      });
    }, true);
    area.focus();
    area.setSelectionRange(area.value.length, area.value.length);`);
  await focus(app, win);
  await clickAt(app, win.x + 200, win.y + 480);
  await app.x('key', 'ctrl+End');
  await app.x('type', '--delay', '60', 'the quick brown fox jumps over the lazy dog and types on');
  await sleep(500);
  const latency = await app.driver.executeScript('return window.__latency');
  const length = await app.driver.executeScript('return document.querySelector("textarea.note-body").value.length');
  console.log(`typing in a note of ${length} characters: ${latency.length} keys, median ${median(latency).toFixed(1)} ms, 95th percentile ${quantile(latency, 0.95).toFixed(1)} ms   target < 16 ms`);
} finally {
  await app.stop();
}

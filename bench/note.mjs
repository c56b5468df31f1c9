// The note window in the real program: how long a window takes from
// create_note_window to its text on screen, how much memory each further
// window costs, and how long a key takes to show in a long note (each beside
// what WebKitGTK alone takes for the same).
import { inPage, startApp, sleep } from '../e2e/support.mjs';
import { compositorName, startBenchCompositor } from './compositor.mjs';
import { KEYS_AS_JSON, TYPED, keyFigures, watchKeys } from './keyLatency.mjs';
import { startFloorNote } from './floorNote.mjs';
import { floorOpenings, measured, timeOpening } from './noteOpening.mjs';
import { median, stealMeter, steadyMemory } from './processStats.mjs';
import { bridgeSql, clickAt, focus, noteXWindow, schemaReady } from '../e2e/noteSupport.mjs';
import { homeWithNotes } from '../e2e/panelSupport.mjs';
import { fillerNotes, fillerSetting } from './fillerNotes.mjs';

const steady = (pid) => steadyMemory(pid, { settleMs: 4000 });

// VARU_BENCH_ONLY=opening times the openings alone (without the floor and
// the memory figures); VARU_BENCH_ONLY=typing times the typing alone.
const ONLY = process.env.VARU_BENCH_ONLY ?? '';
const measuring = (part) => ONLY === '' || ONLY === part;

async function insertNote(app, id, content, colour = '#fef08a') {
  const now = Date.now();
  await bridgeSql(
    app,
    `INSERT INTO notes (id, content, bg_color, font_size, font_color, is_top, is_locked, is_delete, pos_x, pos_y, width, height, mode, create_time, update_time)
     VALUES (?, ?, ?, 14, '#333333', 0, 0, 0, ?, ?, 260, 220, 'normal', ?, ?)`,
    [id, content, colour, 20 + (id % 30) * 12, 20 + (id % 30) * 10, now, now],
  );
}

/**
 * The floor for typing: WebKitGTK alone, a window with a text area of
 * `length` characters on a card, keys typed and timed the same way.
 */
async function floorTyping(length) {
  const floor = await startFloorNote();
  try {
    floor.send(`area 700 100 400 500 ${length}`);
    if ((await floor.nextLine()) !== 'loaded') throw new Error('the floor\'s text area did not load');
    await sleep(1000);
    floor.send(`eval ${watchKeys('textarea').replace(/\n/g, ' ')}`);
    await floor.nextLine();
    await floor.xdotool('mousemove', '900', '580');
    await floor.xdotool('click', '1');
    await floor.xdotool('key', 'ctrl+End');
    await floor.xdotool('type', '--delay', '60', TYPED);
    await sleep(500);
    floor.send(`eval ${KEYS_AS_JSON}`);
    return keyFigures(JSON.parse(await floor.nextLine()));
  } finally {
    await floor.stop();
  }
}

const stolen = stealMeter();
// VARU_BENCH_NOTES live notes of VARU_BENCH_NOTE_BYTES each (default none)
// wait in the database beside the measured ones, as after years of use.
const filler = fillerSetting();
const app = await startApp({
  env: { VARU_CONSOLE_TO_STDOUT: '' },
  ...(filler.count > 0 ? { home: homeWithNotes(fillerNotes(filler.count, filler.bytes, 100000)) } : {}),
});
// VARU_BENCH_COMPOSITOR (see compositor.mjs) runs the note windows on a composited screen.
const compositor = startBenchCompositor(app.display);
console.log(`screen: ${compositorName()}; other live notes in the database: ${filler.count} of ${filler.bytes} bytes`);
try {
  await schemaReady(app);
  const pid = app.pid;

  // ------------------------------------------------------------ opening
  const ROUNDS = 7;
  let next = 1000;
  const openingWith = async (others) => {
    const onScreen = [];
    const page = [];
    let blank = 0;
    for (let round = 0; round < ROUNDS; round++) {
      const id = next++;
      await insertNote(app, id, `opening round ${round}: a line of text to draw`, measured(round));
      const t = await timeOpening(app, id, measured(round));
      onScreen.push(t.screen);
      page.push(t.page);
      blank += t.blank;
      await app.switchToPanel();
      await inPage(app.driver, `async (ipc, id) => ipc.invoke('close_note_window', { noteId: id })`, id);
      await sleep(300);
    }
    return { screen: median(onScreen), page: median(page), blank, floor: ONLY === '' ? await floorOpenings(others, ROUNDS) : NaN };
  };

  if (measuring('opening')) {
    const alone = await openingWith(0);
    // twenty other note windows stay open for the second series
    const memory = [await steady(pid)];
    for (let id = 1; id <= 20; id++) {
      await app.switchToPanel();
      await insertNote(app, id, `note ${id}`);
      await inPage(app.driver, `async (ipc, id) => ipc.invoke('create_note_window', { noteId: id, x: 20 + id * 12, y: 20 + id * 10, w: 260, h: 220, bgColor: '#fef08a', isTop: false })`, id);
      await app.switchToNote(id);
      if (ONLY === '') memory.push(await steady(pid));
    }
    const crowded = await openingWith(20);

    console.log('note window opening, create_note_window to its text on the screen (median of %d)', ROUNDS);
    for (const [name, t] of [['0 other note windows ', alone], ['20 other note windows', crowded]]) {
      console.log(`  ${name}  on the screen ${t.screen.toFixed(0)} ms (target < 250 ms)   page's own first paint ${t.page.toFixed(0)} ms   floor ${t.floor.toFixed(0)} ms   windows black on the way ${t.blank}/${ROUNDS}`);
    }
    console.log('  floor: WebKitGTK alone opening a related view of a static page with the same text on the same card (bench_floor_note), on the screen');

    if (ONLY === '') {
      const pss = memory.map((m) => m.pss);
      const base = pss[0];
      console.log(`memory (PSS of the process tree): panel only ${base.toFixed(1)} MiB (USS ${memory[0].uss.toFixed(1)} MiB)`);
      for (const n of [1, 5, 10, 20]) {
        console.log(`  ${String(n).padStart(2)} note windows ${pss[n].toFixed(1)} MiB   per window ${((pss[n] - base) / n).toFixed(2)} MiB`);
      }
      // Collection makes single samples jump: the slope of a straight line
      // through all of them, from the first note window to the twentieth.
      const slope = (field) => {
        const ys = memory.map((m) => m[field]).slice(1);
        const xs = ys.map((_, i) => i + 1);
        const mx = xs.reduce((a, b) => a + b) / xs.length;
        const my = ys.reduce((a, b) => a + b) / ys.length;
        return xs.reduce((sum, x, i) => sum + (x - mx) * (ys[i] - my), 0) / xs.reduce((sum, x) => sum + (x - mx) ** 2, 0);
      };
      console.log(`  each further note window (slope over 1 to 20 windows): PSS ${slope('pss').toFixed(2)} MiB (target < 1.5 MiB), USS ${slope('uss').toFixed(2)} MiB`);
      console.log(`    PSS without file-backed pages ${slope('pssAnon').toFixed(2)} MiB, private dirty ${slope('dirty').toFixed(2)} MiB (steady: the PSS of shared files moves with what else runs on the machine; bench/memory.sh splits them by process, medians of several runs)`);
    }
  }

  // ------------------------------------------------------------ typing
  if (measuring('typing')) {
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
    await app.driver.executeScript(watchKeys('textarea.note-body'));
    await focus(app, win);
    await clickAt(app, win.x + 200, win.y + 480);
    await app.x('key', 'ctrl+End');
    await app.x('type', '--delay', '60', TYPED);
    await sleep(500);
    const keys = keyFigures(JSON.parse(await app.driver.executeScript(`return ${KEYS_AS_JSON}`)));
    const length = await app.driver.executeScript('return document.querySelector("textarea.note-body").value.length');
    const floor = await floorTyping(LONG);
    console.log(`typing in a note of ${length} characters: ${keys.count} keys, median ${keys.median.toFixed(1)} ms, 95th percentile ${keys.p95.toFixed(1)} ms   target < 16 ms`);
    console.log(`  floor (WebKitGTK alone, a text area of as many characters on a card, bench_floor_note): ${floor.count} keys, median ${floor.median.toFixed(1)} ms, 95th percentile ${floor.p95.toFixed(1)} ms;` +
                ` the program's 95th percentile is ${(keys.p95 / floor.p95).toFixed(2)} times the floor's`);
    console.log('  a key\'s time, medians, program / floor (the page\'s clock counts whole ms):' +
                ` WebKit's editing ${keys.editing.toFixed(1)} / ${floor.editing.toFixed(1)} ms, the page's handlers and drawing ${keys.handlers.toFixed(1)} / ${floor.handlers.toFixed(1)} ms,` +
                ` waiting for the frame ${keys.waiting.toFixed(1)} / ${floor.waiting.toFixed(1)} ms, the frame's style, layout and painting ${keys.frame.toFixed(1)} / ${floor.frame.toFixed(1)} ms;` +
                ` slowest key ${keys.slowest.toFixed(0)} / ${floor.slowest.toFixed(0)} ms`);
  }
} finally {
  compositor?.kill();
  await app.stop();
}
console.log(`CPU time the hypervisor took over the whole run (steal): ${stolen().toFixed(1)} %`);

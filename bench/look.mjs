// A note window as two builds draw it on a composited screen, side by side:
// the same note (default colour, black and grey text) at note opacity 100,
// 70 and 30 %, under xcompmgr -c and picom, read from the screen. Prints, per
// case and per part of the window (the margin with its shadow, the rounded
// corners, the card), the share of pixels that differ by more than the
// tolerance in a channel, and the largest difference.
// VARU_EXECUTABLE is one build (default build/varu-notes), VARU_BENCH_OTHER_EXECUTABLE the other.
import { execFile } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { promisify } from 'node:util';
import { COMPOSITORS, pageComposited, startCompositor } from '../e2e/frameSupport.mjs';
import { sleep } from '../e2e/support.mjs';
import { openNote, setSettings } from '../e2e/noteSupport.mjs';

const TOLERANCE = Number(process.env.VARU_BENCH_LOOK_TOLERANCE ?? 8);
const OPACITIES = [1, 0.7, 0.3];
const builds = [resolve(process.env.VARU_EXECUTABLE ?? 'build/varu-notes'), process.env.VARU_BENCH_OTHER_EXECUTABLE];
if (!builds[1]) throw new Error('VARU_BENCH_OTHER_EXECUTABLE names the build to compare with');
const W = 260, H = 220;

async function shoot(executable, comp) {
  process.env.VARU_EXECUTABLE = executable;
  const { startApp } = await import(`../e2e/support.mjs?${encodeURIComponent(executable)}`);
  const app = await startApp();
  const compositor = startCompositor(app, comp);
  const shots = [];
  try {
    const win = await openNote(app, { id: 1, x: 700, y: 400, w: W, h: H, content: 'Black WWW 你好\nsecond line', font_color: '#333333' });
    await pageComposited(app, true);
    await sleep(1200);
    for (const opacity of OPACITIES) {
      await setSettings(app, { noteOpacity: opacity });
      await sleep(1200);
      const file = join(app.home, `look-${opacity}.rgb`);
      await app.xrun('import', ['-window', 'root', '-crop', `${W}x${H}+${win.x}+${win.y}`, '+repage', '-depth', '8', `rgb:${file}`]);
      shots.push(readFileSync(file));
    }
  } finally {
    compositor.kill();
    await app.stop();
  }
  return shots;
}

/** Which part of the window a pixel belongs to. */
function part(x, y) {
  const m = 8, r = 8;
  const inCard = x >= m && x < W - m && y >= m && y < H - m;
  if (!inCard) return 'margin';
  const cx = x < m + r ? m + r : x >= W - m - r ? W - m - r : null;
  const cy = y < m + r ? m + r : y >= H - m - r ? H - m - r : null;
  if (cx !== null && cy !== null) return 'corners';
  return 'card';
}

for (const comp of COMPOSITORS) {
  const [a, b] = [await shoot(builds[0], comp), await shoot(builds[1], comp)];
  for (const [i, opacity] of OPACITIES.entries()) {
    const stats = {};
    for (let y = 0; y < H; y++) {
      for (let x = 0; x < W; x++) {
        const p = part(x, y);
        const s = (stats[p] ??= { n: 0, off: 0, max: 0 });
        let d = 0;
        for (let c = 0; c < 3; c++) d = Math.max(d, Math.abs(a[i][(y * W + x) * 3 + c] - b[i][(y * W + x) * 3 + c]));
        s.n++;
        if (d > TOLERANCE) s.off++;
        s.max = Math.max(s.max, d);
      }
    }
    console.log(`${comp.name}, opacity ${opacity * 100} %: ` + Object.entries(stats)
      .map(([p, s]) => `${p} ${((s.off / s.n) * 100).toFixed(2)} % off by more than ${TOLERANCE} (largest ${s.max})`).join('; '));
  }
}

// Runs bench_screen_watch on a display: answers once it polls, and then
// the times at which each watched rectangle looked blank, showed its card
// and showed its text, and each rectangle's looks on the way (see
// screen_watch.cpp) in order, as [ms, look] pairs.
import { spawn } from 'node:child_process';
import { benchHelper } from './helpers.mjs';

export async function watchScreen(display, colour, rects, timeoutMs = 30000) {
  const child = spawn(benchHelper('bench_screen_watch'), [colour.replace('#', ''), String(timeoutMs), ...rects], {
    env: { ...process.env, DISPLAY: display },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const seen = { blank: new Map(), card: new Map(), text: new Map(), looks: new Map(), done: null };
  let buffer = '';
  let ready;
  const watching = new Promise((r) => { ready = r; });
  const finished = new Promise((done, fail) => {
    child.stdout.on('data', (chunk) => {
      buffer += chunk;
      let nl;
      while ((nl = buffer.indexOf('\n')) >= 0) {
        const line = buffer.slice(0, nl).trim();
        buffer = buffer.slice(nl + 1);
        const [state, a, b] = line.split(' ');
        if (state === 'watching') ready();
        else if (state === 'look') {
          const [, , , look] = line.split(' ');
          if (!seen.looks.has(Number(a))) seen.looks.set(Number(a), []);
          seen.looks.get(Number(a)).push([Number(b), look]);
        }
        else if (state === 'done') seen.done = Number(a);
        else if (state === 'timeout') seen.done = null;
        else if (seen[state]) seen[state].set(Number(a), Number(b));
      }
    });
    child.once('exit', (code) => (code === 0 || code === 1 ? done(seen) : fail(new Error(`watcher ended with ${code}`))));
  });
  await watching;
  return { finished, stop: () => child.kill('SIGKILL') };
}

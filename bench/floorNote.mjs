// bench_floor_note on a display of its own: WebKitGTK alone, driven by lines
// on its standard input, answering with lines on its standard output.
import { execFile, spawn } from 'node:child_process';
import { promisify } from 'node:util';
import { displayEnv, startDisplay } from '../e2e/support.mjs';
import { benchHelper } from './helpers.mjs';

const run = promisify(execFile);

/** The floor, started and ready: send(line), nextLine(), xdotool(...args), stop(). */
export async function startFloorNote() {
  const path = benchHelper('bench_floor_note');
  const screen = await startDisplay();
  const env = displayEnv(screen.display, process.env.HOME);
  const floor = spawn(path, [], { env, stdio: ['pipe', 'pipe', 'ignore'], detached: true });
  const lines = [];
  let partial = '';
  let arrived = () => {};
  floor.stdout.setEncoding('utf8');
  floor.stdout.on('data', (chunk) => {
    const parts = (partial + chunk).split('\n');
    partial = parts.pop();
    lines.push(...parts);
    arrived();
  });
  const nextLine = async () => {
    while (lines.length === 0) await new Promise((done) => { arrived = done; });
    return lines.shift();
  };
  const stop = async () => {
    try { process.kill(-floor.pid, 'SIGKILL'); } catch { /* gone */ }
    await screen.stop();
  };
  if ((await nextLine()) !== 'ready') {
    await stop();
    throw new Error('bench_floor_note did not start');
  }
  return {
    display: screen.display,
    send: (line) => floor.stdin.write(`${line}\n`),
    nextLine,
    xdotool: (...args) => run('xdotool', args, { env }),
    stop,
  };
}

// The compositor a bench runs on its display, from VARU_BENCH_COMPOSITOR: an
// xcompmgr option (-n, -c) or "picom"; none when unset.
import { spawn } from 'node:child_process';

export function compositorName() {
  const v = process.env.VARU_BENCH_COMPOSITOR;
  return !v ? 'no compositor' : v === 'picom' ? 'picom (xrender)' : `xcompmgr ${v}`;
}

/** Starts the compositor on `display`; answers the child process or null. */
export function startBenchCompositor(display) {
  const v = process.env.VARU_BENCH_COMPOSITOR;
  if (!v) return null;
  const [command, args] = v === 'picom' ? ['picom', ['--config', '/dev/null', '--backend', 'xrender']] : ['xcompmgr', [v]];
  return spawn(command, args, { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' });
}

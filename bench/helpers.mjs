// The benchmarks' helper programs (bench_floor_note, bench_floor_window, bench_floor_sql, bench_bridge_sql,
// bench_screen_watch) are built only when asked for, under the build's
// VARU_BENCHMARKS option: a helper is built here the first time it is wanted,
// turning the option on in build/ if it is off, and brought up to date
// after that. The build's output goes to standard error, so that standard
// output holds the figures alone.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { resolve } from 'node:path';

const root = resolve(import.meta.dirname, '..');
const build = resolve(root, 'build');
const quiet = { stdio: ['ignore', 2, 2] };

const optionOn = () => {
  try {
    return /^VARU_BENCHMARKS:BOOL=ON$/m.test(readFileSync(resolve(build, 'CMakeCache.txt'), 'utf8'));
  } catch {
    return false;
  }
};

const built = new Set();

/** The path of helper `name` in build/, built first if it is missing or out of date. */
export function benchHelper(name) {
  const path = resolve(build, name);
  if (built.has(name)) return path;
  if (!optionOn()) execFileSync('cmake', ['-S', root, '-B', build, '-DVARU_BENCHMARKS=ON'], quiet);
  execFileSync('cmake', ['--build', build, '--target', name], quiet);
  if (!existsSync(path)) throw new Error(`${name} was not built`);
  built.add(name);
  return path;
}

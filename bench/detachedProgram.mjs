// The program started the way a desktop starts it, without a driver, in a
// process group of its own so that its web processes end with it; its
// environment comes from the end-to-end support's displayEnv.
import { spawn } from 'node:child_process';
import { executable, sleep } from '../e2e/support.mjs';

export function startProgram(env) {
  return spawn(executable, [], { env, stdio: 'ignore', detached: true });
}

/** Asks the program's group to end, then ends what is left of it. */
export async function stopProgram(program) {
  try { process.kill(-program.pid, 'SIGTERM'); } catch { /* gone */ }
  await sleep(1500);
  try { process.kill(-program.pid, 'SIGKILL'); } catch { /* gone */ }
}

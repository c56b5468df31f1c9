// The pages' web process runs with the engine options that keep each note
// window small, whichever way the program was started; a value the user set
// for one of them is the one the web process gets.
import { strict as assert } from 'node:assert';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { eventually, startApp } from './support.mjs';
import { webProcesses } from './robust-host-support.mjs';

const OPTION = 'JSC_forceCodeBlockToJettisonDueToOldAge';

function environmentOf(pid) {
  return Object.fromEntries(
    readFileSync(`/proc/${pid}/environ`, 'utf8')
      .split('\0')
      .filter(Boolean)
      .map((entry) => [entry.slice(0, entry.indexOf('=')), entry.slice(entry.indexOf('=') + 1)]),
  );
}

for (const [name, env, expected] of [
  ['the web process discards the code of functions not running at each collection', {}, '1'],
  ['a value the user set is kept', { [OPTION]: '0' }, '0'],
]) {
  test(name, async () => {
    const saved = process.env[OPTION];
    delete process.env[OPTION];
    const app = await startApp({ env });
    try {
      const pids = await eventually(() => (webProcesses(app.pid).length ? webProcesses(app.pid) : null), 15000);
      assert.ok(pids, 'a web process runs');
      for (const pid of pids) assert.equal(environmentOf(pid)[OPTION], expected);
    } finally {
      await app.stop();
      if (saved !== undefined) process.env[OPTION] = saved;
    }
  });
}

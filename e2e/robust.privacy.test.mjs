// The notes are their owner's alone: the configuration and data folders are
// 0700 and the files in them 0600 whatever the umask, and an installation
// made under a looser one is narrowed at the next start.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { chmodSync, existsSync, lstatSync, mkdirSync, mkdtempSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, test } from 'node:test';
import { startApp } from './support.mjs';
import { clickAt, eventually, focus, noteRow, openNote } from './noteSupport.mjs';

let app;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

/** Every entry below `root`, the root included, without following links. */
function entries(root) {
  const out = [root];
  for (const name of readdirSync(root)) {
    const path = join(root, name);
    if (lstatSync(path).isDirectory()) out.push(...entries(path));
    else out.push(path);
  }
  return out;
}

/** The entries that others than the owner may use at all, with their modes. */
const openToOthers = (roots) =>
  roots.flatMap(entries)
    .map((path) => ({ path, stat: lstatSync(path) }))
    .filter(({ stat }) => !stat.isSymbolicLink() && (stat.mode & 0o077) !== 0)
    .map(({ path, stat }) => `${path} ${(stat.mode & 0o777).toString(8)}`);

/** Whether user nobody gets anything out of `command` on `path`. */
function nobodyCan(command, path) {
  return spawnSync('runuser', ['-u', 'nobody', '--', command, path], { stdio: 'pipe' }).status === 0;
}

/** What another user would try: list each folder, read each file. */
function readableByNobody() {
  const folders = [app.configDir, app.dataDir, join(app.dataDir, 'logs'), join(app.dataDir, 'webview')];
  const files = [app.dbPath, `${app.dbPath}-wal`, app.logPath, ...entries(join(app.dataDir, 'webview')).filter((p) => lstatSync(p).isFile())];
  return [
    ...folders.filter((folder) => nobodyCan('ls', folder)),
    ...files.filter((file) => existsSync(file) && nobodyCan('cat', file)),
  ];
}

/** A home that others may enter, as on a machine whose homes are 0755. */
function openHome() {
  const home = mkdtempSync(join(tmpdir(), 'varu-e2e-'));
  for (const folder of ['.config', '.local/share']) mkdirSync(join(home, folder), { recursive: true, mode: 0o755 });
  for (const folder of [home, join(home, '.local')]) chmodSync(folder, 0o755);
  return home;
}

describe('the files of the notes', () => {
  test('cannot be listed or read by another user, also after an installation with 644 files is started again', async (t) => {
    if (process.getuid() !== 0 || spawnSync('runuser', ['-u', 'nobody', '--', 'true']).status !== 0) {
      t.skip('needs root to act as another user (runuser -u nobody)');
      return;
    }
    const home = openHome();
    // The loosest umask there is: the program inherits it through the driver.
    const umask = process.umask(0);
    try {
      app = await startApp({ home });
    } finally {
      process.umask(umask);
    }
    const win = await openNote(app, { id: 1, content: '' });
    await focus(app, win);
    await clickAt(app, win.x + 100, win.y + 120);
    await app.x('type', '--delay', '40', 'secret');
    assert.ok(await eventually(() => noteRow(app)?.content === 'secret', 10000), 'the note is saved');
    assert.ok(await eventually(() => existsSync(app.logPath) && entries(join(app.dataDir, 'webview')).length > 1, 10000),
      'the log and the web storage exist');
    // The check itself sees a readable file where there is one.
    assert.ok(nobodyCan('ls', join(home, '.config')), 'nobody may list the home\'s .config');
    assert.deepEqual(openToOthers([app.configDir, app.dataDir]), []);
    assert.deepEqual(readableByNobody(), []);
    await app.stop({ keepHome: true });

    // As an earlier version left it: folders 755, files 644.
    for (const root of [join(home, '.config', 'com.divaverir.varunotes'), join(home, '.local/share/com.divaverir.varunotes')]) {
      execFileSync('chmod', ['-R', 'u=rwX,go=rX', root]);
    }
    assert.ok(nobodyCan('cat', join(home, '.config/com.divaverir.varunotes/notes.db')), 'the loosened file is readable');
    app = await startApp({ home });
    await app.switchToPanel();
    assert.deepEqual(openToOthers([app.configDir, app.dataDir]), []);
    assert.deepEqual(readableByNobody(), []);
    assert.equal(noteRow(app)?.content, 'secret');
  });
});

// A page's SQL reaches notes.db and nothing else: statements that would open,
// read or write another database file are answered as failures, whether sent
// as a select, an execute or a batch, and no file appears outside the
// configuration folder. The pages' own statements keep working.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import BetterSqlite3 from 'better-sqlite3';
import { homeWithNotes, waitForPanel } from './panelSupport.mjs';
import { inPage, startApp } from './support.mjs';

// Sends `calls` ([command, args without db]) through one handle of notes.db and
// answers each one's {ok} or {err}.
function sendSql(app, calls) {
  return inPage(app.driver, `async (ipc, calls) => {
    const db = await ipc.invoke('plugin:sql|load', { db: 'sqlite:notes.db' });
    const out = [];
    for (const [cmd, args] of calls) {
      try {
        out.push({ ok: await ipc.invoke(cmd, { db, ...args }) });
      } catch (e) {
        out.push({ err: String(e) });
      }
    }
    await ipc.invoke('plugin:sql|close', { db });
    return out;
  }`, calls);
}

describe("a page's SQL stays inside notes.db", () => {
  let app;
  let outside;  // a folder outside the configuration folder that must stay empty
  let foreign;  // another program's database next to it
  before(async () => {
    outside = mkdtempSync(join(tmpdir(), 'varu-e2e-outside-'));
    app = await startApp({ home: homeWithNotes([{ id: 1, content: 'kept' }]) });
    foreign = join(app.home, 'other-program.db');
    const other = new BetterSqlite3(foreign);
    other.exec("CREATE TABLE secrets (v TEXT); INSERT INTO secrets VALUES ('hidden')");
    other.close();
    await waitForPanel(app);
  });
  after(async () => {
    await app?.stop();
    rmSync(outside, { recursive: true, force: true });
  });

  test('ATTACH, DETACH and VACUUM INTO are refused as select, execute and batch', async () => {
    const target = (name) => join(outside, name);
    const cases = [
      ['attach a new file (execute)', 'plugin:sql|execute', { query: `ATTACH DATABASE '${target('a.db')}' AS a`, values: [] }],
      ['attach a new file (select)', 'plugin:sql|select', { query: `ATTACH DATABASE '${target('b.db')}' AS b`, values: [] }],
      ['attach with a bound path', 'plugin:sql|execute', { query: 'ATTACH DATABASE ? AS c', values: [target('c.db')] }],
      ['attach in a batch', 'plugin:sql|execute', { batch: [{ query: `ATTACH DATABASE '${target('d.db')}' AS d` }] }],
      ['attach another program\'s database', 'plugin:sql|select', { query: `ATTACH DATABASE '${foreign}' AS f`, values: [] }],
      ['attach in memory', 'plugin:sql|execute', { query: "ATTACH DATABASE ':memory:' AS m", values: [] }],
      ['detach main', 'plugin:sql|execute', { query: 'DETACH DATABASE main', values: [] }],
      ['vacuum into (execute)', 'plugin:sql|execute', { query: `VACUUM INTO '${target('e.db')}'`, values: [] }],
      ['vacuum into (select)', 'plugin:sql|select', { query: `VACUUM INTO '${target('f.db')}'`, values: [] }],
      ['vacuum into the home folder', 'plugin:sql|execute', { query: 'VACUUM INTO ?', values: [join(app.home, 'copy.db')] }],
    ];
    const answers = await sendSql(app, cases.map(([, cmd, args]) => [cmd, args]));
    assert.ok(answers.ok, JSON.stringify(answers));
    cases.forEach(([what], i) => {
      const answer = answers.ok[i];
      assert.ok('err' in answer && /not authorized/.test(answer.err), `${what}: ${JSON.stringify(answer)}`);
    });

    assert.deepEqual(readdirSync(outside), [], 'nothing was created outside the configuration folder');
    assert.equal(existsSync(join(app.home, 'copy.db')), false);
    const homeFiles = readdirSync(app.home).filter((name) => !name.startsWith('.'));
    assert.deepEqual(homeFiles, ['other-program.db']);
  });

  test("the pages' own statements still run on the same handles", async () => {
    const answers = await sendSql(app, [
      ['plugin:sql|select', { query: 'PRAGMA database_list', values: [] }],
      ['plugin:sql|execute', { query: 'PRAGMA journal_mode=WAL', values: [] }],
      ['plugin:sql|execute', { query: 'VACUUM', values: [] }],
      ['plugin:sql|execute', { batch: [{ query: "UPDATE notes SET content = 'still written' WHERE id = 1" }] }],
      ['plugin:sql|select', { query: 'SELECT content FROM notes WHERE id = 1', values: [] }],
    ]);
    assert.ok(answers.ok, JSON.stringify(answers));
    const [list, journal, vacuum, batch, content] = answers.ok;
    assert.deepEqual(list.ok?.map((row) => [row.name, row.file]), [['main', app.dbPath]]);
    assert.ok(journal.ok && vacuum.ok && batch.ok, JSON.stringify(answers.ok));
    assert.deepEqual(content.ok, [{ content: 'still written' }]);
  });
});

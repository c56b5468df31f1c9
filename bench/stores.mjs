// loadNotes and updateNote of the shared notes store, run in the real
// program's panel page against a database of 1000 notes.
import { bundlePageModule } from '../e2e/bundle.mjs';
import { inPage, startApp } from '../e2e/support.mjs';

const app = await startApp();
try {
  await app.driver.executeScript(await bundlePageModule('bench/stores-entry.ts', 'VaruStores'));
  const answer = await inPage(app.driver, `async () => {
    const { useNoteStore, execSql } = window.VaruStores;
    const store = () => useNoteStore.getState();
    const median = (v) => { v.sort((a, b) => a - b); return v[Math.floor(v.length / 2)]; };
    await store().loadNotes();  // a new database: creates the schema
    await execSql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) " +
      "INSERT INTO notes (content, create_time, update_time) SELECT 'note number ' || i || ' with a line of text', i, i FROM n");
    const load = [];
    for (let i = 0; i < 15; i++) {
      const t = performance.now();
      await store().loadNotes();
      load.push(performance.now() - t);
    }
    if (store().notes.length !== 1000) throw new Error('expected 1000 notes, got ' + store().notes.length);
    const id = store().notes[500].id;
    const update = [];
    for (let i = 0; i < 60; i++) {
      const t = performance.now();
      await store().updateNote(id, { content: 'edit ' + i, pos_x: i });
      update.push(performance.now() - t);
    }
    return { load: median(load), update: median(update) };
  }`);
  if (answer.err) throw new Error(answer.err);
  console.log(`loadNotes with 1000 notes present   median ${answer.ok.load.toFixed(1)} ms   target < 50 ms`);
  console.log(`updateNote round trip (1000 notes)  median ${answer.ok.update.toFixed(1)} ms   target < 5 ms`);
} finally {
  await app.stop();
}

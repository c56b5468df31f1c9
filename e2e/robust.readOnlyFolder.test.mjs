// The configuration folder read-only at start (a read-only mount): the panel
// names the failure, and once the folder is writable again the program goes
// on as a normal start would, without a restart: the notes load, the note
// windows that were open come back, and a new note is saved.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, test } from 'node:test';
import { IDENTIFIER, startApp } from './support.mjs';
import { eventually, noteRow, openNote } from './noteSupport.mjs';
import { $$, click, homeWithNotes, storedSettings, until_, waitForPanel } from './panelSupport.mjs';

let app;
let cleanUp = [];
afterEach(async () => {
  for (const step of cleanUp.reverse()) await step();
  cleanUp = [];
  app = undefined;
});

/** Binds `folder` onto itself read-only; answers null, or why this machine does not allow it. */
function mountReadOnly(folder) {
  try {
    execFileSync('mount', ['--bind', folder, folder], { stdio: 'pipe' });
  } catch (e) {
    return String(e.stderr || e.message).trim();
  }
  try {
    execFileSync('mount', ['-o', 'remount,bind,ro', folder], { stdio: 'pipe' });
    return null;
  } catch (e) {
    execFileSync('umount', [folder], { stdio: 'pipe' });
    return String(e.stderr || e.message).trim();
  }
}

const makeWritable = (folder) => execFileSync('mount', ['-o', 'remount,bind,rw', folder], { stdio: 'pipe' });

function unmount(folder) {
  try {
    execFileSync('umount', [folder], { stdio: 'pipe' });
  } catch {
    execFileSync('umount', ['--lazy', folder], { stdio: 'pipe' });
  }
}

const shownNotes = async () => (await $$(app, '.note-item')).length;
const noteWindowOpen = async (id) => {
  for (const handle of await app.driver.getAllWindowHandles()) {
    await app.driver.switchTo().window(handle);
    if (new RegExp(`/note\\.html\\?(?:.*&)?id=${id}(?:&|$)`).test(await app.driver.getCurrentUrl())) return true;
  }
  return false;
};

// Each case leaves a home whose configuration folder is then mounted read-only.
const CASES = [
  {
    name: 'notes.db with a note whose window was open',
    notes: 1,
    async prepare() {
      // A first run leaves note 1's window open, so the next start reopens it.
      const home = homeWithNotes([{ id: 1, content: 'written before', pos_x: 300, pos_y: 120, width: 260, height: 220 }]);
      const first = await startApp({ home });
      await openNote(first, { id: 1, insert: false, x: 300, y: 120 });
      await first.switchToPanel();
      await until_(async () => (await storedSettings(first))?.openNoteIds?.includes(1), 'note 1 in the open-note list');
      await first.stop({ keepHome: true });
      return { home, configDir: first.configDir };
    },
  },
  {
    name: 'a first start, no notes.db yet',
    notes: 0,
    async prepare() {
      const home = mkdtempSync(join(tmpdir(), 'varu-e2e-'));
      const configDir = join(home, '.config', IDENTIFIER);
      mkdirSync(configDir, { recursive: true, mode: 0o700 });
      return { home, configDir };
    },
  },
];

describe('the configuration folder read-only at start', () => {
  for (const c of CASES) {
    test(`${c.name}: the panel names the failure; once writable the notes load, open windows come back and a new note is saved, without a restart`, async (t) => {
      const { home, configDir } = await c.prepare();
      cleanUp.push(() => rmSync(home, { recursive: true, force: true }));
      const refused = mountReadOnly(configDir);
      if (refused) {
        t.skip(`a read-only bind mount is not permitted here (${refused}); run as root to test a read-only folder`);
        return;
      }
      cleanUp.push(() => unmount(configDir));

      app = await startApp({ home });
      const running = app;
      cleanUp.push(() => running.stop({ keepHome: true }));
      await waitForPanel(app, 90000);
      await until_(async () => (await $$(app, '.db-failure')).length === 1, 'the panel naming the failure', 60000);
      assert.equal(await shownNotes(), 0);
      assert.equal(await noteWindowOpen(1), false, 'no note window while the database cannot be used');

      makeWritable(configDir);
      await app.switchToPanel();
      assert.ok(await eventually(async () => (await $$(app, '.db-failure')).length === 0, 30000), 'the failure has gone');
      assert.ok(await eventually(async () => (await shownNotes()) === c.notes, 10000), 'the notes load without a restart');
      if (c.notes > 0) {
        assert.ok(await eventually(() => noteWindowOpen(1), 20000), 'the window that was open comes back');
        assert.equal(noteRow(app, 1)?.content, 'written before');
      }

      await app.switchToPanel();
      await click(app, '.new-btn');
      assert.ok(await eventually(() => app.notes().length === c.notes + 1, 15000), 'a new note is saved in notes.db');
    });
  }
});

// The panel across restarts: note windows open at the end come back at the
// next start, and a launch at sign-in reopens them with the panel hidden.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { inPage, startApp } from './support.mjs';
import { $$, clickNth, homeWithNotes, noteHandleCount, panelXWindow, storedSettings, until_, waitForPanel } from './panelSupport.mjs';

const panelVisible = async (app) => (await inPage(app.driver, `async (ipc) => ipc.invoke('plugin:window|is_visible', {})`)).ok;

/** Opens the windows of the first `count` rows by clicking them, and waits until they are listed as open. */
async function openRows(app, count) {
  for (let index = 0; index < count; index++) {
    await clickNth(app, '.note-item', index);
    await until_(async () => (await noteHandleCount(app)) === index + 1, `window ${index + 1}`);
    await app.switchToPanel();
  }
  return until_(async () => {
    const ids = (await storedSettings(app))?.openNoteIds;
    return ids?.length === count ? ids : null;
  }, 'the open-note list');
}

async function noteWindowIds(app) {
  const ids = [];
  for (const handle of await app.driver.getAllWindowHandles()) {
    await app.driver.switchTo().window(handle);
    const match = /note\.html\?id=(\d+)/.exec(await app.driver.getCurrentUrl());
    if (match) ids.push(Number(match[1]));
  }
  return ids.sort((a, b) => a - b);
}

describe('starting again', () => {
  test('a restart reopens the note windows that were open, and only those', async () => {
    const home = homeWithNotes([{ content: 'one' }, { content: 'two' }, { content: 'three' }]);
    let app = await startApp({ home });
    let ids;
    try {
      await waitForPanel(app);
      ids = await openRows(app, 2);
    } finally {
      await app.stop({ keepHome: true });
    }
    app = await startApp({ home });
    try {
      await waitForPanel(app);
      await until_(async () => (await noteHandleCount(app)) === 2, 'two reopened windows');
      assert.deepEqual(await noteWindowIds(app), [...ids].sort((a, b) => a - b));
      await app.switchToPanel();
      assert.equal(await panelVisible(app), true);
    } finally {
      await app.stop();
    }
  });

  test('a launch at sign-in with showPanelOnStart off reopens the windows and hides the panel', async () => {
    const home = homeWithNotes([{ content: 'one' }, { content: 'two' }]);
    let app = await startApp({ home });
    try {
      await waitForPanel(app);
      await openRows(app, 1);
      assert.equal((await storedSettings(app)).showPanelOnStart, false);
    } finally {
      await app.stop({ keepHome: true });
    }
    app = await startApp({ home, args: ['--autostart'] });
    try {
      await waitForPanel(app);
      await until_(async () => (await noteHandleCount(app)) === 1, 'the reopened window');
      await app.switchToPanel();
      await until_(async () => (await panelVisible(app)) === false, 'the hidden panel');
      assert.equal(await panelXWindow(app), undefined);
    } finally {
      await app.stop();
    }
  });

  test('minimising the panel sends it to the tray even with minimise-to-tray off', async () => {
    const app = await startApp({ home: homeWithNotes([{ content: 'x' }]) });
    try {
      await waitForPanel(app);
      await (await $$(app, '.tab-btn'))[1].click();
      await (await until_(async () => (await $$(app, '.theme-toggle'))[2], 'the minimise switch')).click();
      await until_(async () => (await storedSettings(app))?.minimizeToTray === false, 'minimise-to-tray off');
      const win = await panelXWindow(app);
      await app.x('windowminimize', win.id);
      await until_(async () => (await panelVisible(app)) === false, 'the panel hidden');
    } finally {
      await app.stop();
    }
  });
});

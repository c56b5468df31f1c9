// Helpers for the note window's end-to-end tests: a note window opened the
// way the panel opens one, its X window, and the pixels the user sees.
import { inPage, eventually, sleep } from './support.mjs';

export { sleep, eventually, inPage };

/** Runs SQL through the program's own SQL bridge from the current page. */
export async function bridgeSql(app, query, values = []) {
  const answer = await inPage(
    app.driver,
    `async (ipc, query, values) => {
       const db = await ipc.invoke('plugin:sql|load', { db: 'sqlite:notes.db' });
       try {
         return await ipc.invoke(/^\\s*SELECT/i.test(query) ? 'plugin:sql|select' : 'plugin:sql|execute', { db, query, values });
       } finally {
         await ipc.invoke('plugin:sql|close', { db });
       }
     }`,
    query,
    values,
  );
  if (answer.err) throw new Error(answer.err);
  return answer.ok;
}

/** Waits until the panel has made the schema. */
export async function schemaReady(app) {
  await app.switchToPanel();
  const ok = await eventually(async () => {
    try {
      const rows = await bridgeSql(app, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'notes'");
      return rows.length === 1;
    } catch {
      return false;
    }
  }, 20000);
  if (!ok) throw new Error('the schema never appeared');
}

/**
 * Puts a note into notes.db (unless `insert` is false) and opens its window
 * with create_note_window, as the panel does; the driver ends on the note's page.
 */
export async function openNote(app, { id = 1, insert = true, x = 100, y = 100, w = 260, h = 220, ...columns } = {}) {
  await schemaReady(app);
  if (insert) {
    const row = {
      id, content: '', bg_color: '#fef08a', font_size: 14, font_color: '#333333', is_top: 0, is_locked: 0,
      is_delete: 0, pos_x: x, pos_y: y, width: w, height: h, mode: 'normal', create_time: Date.now(),
      update_time: Date.now(), ...columns,
    };
    const keys = Object.keys(row);
    await bridgeSql(app, `INSERT INTO notes (${keys.join(', ')}) VALUES (${keys.map(() => '?').join(', ')})`, Object.values(row));
  }
  const created = await inPage(
    app.driver,
    `async (ipc, args) => ipc.invoke('create_note_window', args)`,
    { noteId: id, x, y, w, h, bgColor: columns.bg_color ?? '#fef08a', isTop: columns.is_top === 1 },
  );
  if (created.err) throw new Error(created.err);
  await app.switchToNote(id);
  const shown = await eventually(() => app.driver.executeScript('return document.querySelector(".note-card") !== null'), 15000);
  if (!shown) throw new Error(`note ${id} never showed its card`);
  const win = await noteXWindow(app, x, y);
  // The page may hold its card a moment before the window draws it; a
  // person clicks what is on the screen (not yet drawn, the window is black).
  const drawn = await eventually(async () => (await pixel(app, win.x + 20, win.y + win.height - 20)).some((c) => c > 8), 10000);
  if (!drawn) throw new Error(`note ${id}'s window never drew its card`);
  return win;
}

/** The X window of the note placed at x, y (the panel is the one titled "Varu Notes"). */
export async function noteXWindow(app, x, y) {
  const found = await eventually(async () => {
    const windows = await app.windows();
    return windows.find((win) => win.mapped && win.title !== 'Varu Notes' && Math.abs(win.x - x) < 4 && Math.abs(win.y - y) < 4);
  }, 20000);
  if (!found) {
    const seen = (await app.windows()).map((win) => `${JSON.stringify(win.title)} at ${win.x}, ${win.y}${win.mapped ? '' : ' (unmapped)'}`);
    throw new Error(`no note window at ${x}, ${y}; the windows: ${seen.join('; ') || 'none'}`);
  }
  return found;
}

/** Clicks at a point of the screen with a real pointer. */
export async function clickAt(app, x, y, button = 1) {
  await app.x('mousemove', x, y);
  await sleep(60);
  await app.x('click', button);
  await sleep(120);
}

/** Gives a window the keyboard focus and waits until it has it. */
export async function focus(app, win) {
  await app.x('windowactivate', '--sync', win.id);
  await sleep(150);
}

/** The colour of one screen pixel as [r, g, b]. */
export async function pixel(app, x, y) {
  const text = await app.xrun('import', ['-window', 'root', '-crop', `1x1+${x}+${y}`, '-depth', '8', 'txt:-']);
  const match = /\((\d+(?:\.\d+)?),(\d+(?:\.\d+)?),(\d+(?:\.\d+)?)/.exec(text.split('\n')[1] ?? '');
  if (!match) throw new Error(`no pixel in ${text}`);
  return match.slice(1, 4).map((v) => Math.round(Number(v)));
}

/** One row of notes.db. */
export function noteRow(app, id = 1) {
  return app.notes().find((row) => row.id === id);
}

/** The settings the pages keep in local storage, read in the current page. */
export async function pageSettings(app) {
  return app.driver.executeScript('return JSON.parse(localStorage.getItem("varu-notes-settings") || "{}")');
}

/** Changes settings as the settings page would: through the page's store and its broadcast. */
export async function setSettings(app, patch) {
  const answer = await inPage(
    app.driver,
    `async (ipc, patch) => {
       const current = JSON.parse(localStorage.getItem('varu-notes-settings') || '{}');
       const defaults = { autoDeleteDays: 30, placeholder: '写点什么…', noteOpacity: 1, openNoteIds: [], darkMode: null,
         language: 'zh-CN', enableCelebration: true, autoStart: false, minimizeToTray: true, showWordCount: false,
         showPanelOnStart: false };
       const next = { ...defaults, ...current, ...patch };
       localStorage.setItem('varu-notes-settings', JSON.stringify(next));
       await ipc.invoke('plugin:event|emit', { event: 'settings-changed', payload: next });
     }`,
    patch,
  );
  if (answer.err) throw new Error(answer.err);
}

/** The centre of the first element matching `css` (and holding `text`, when given), in screen pixels. */
export async function elementCentre(app, win, css, text) {
  const rect = await app.driver.executeScript(
    `const [css, text] = arguments;
     const el = [...document.querySelectorAll(css)].find((e) => text == null || e.textContent.includes(text));
     if (!el) return null;
     const r = el.getBoundingClientRect();
     return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`,
    css,
    text,
  );
  if (!rect) throw new Error(`nothing matches ${css} ${text ?? ''}`);
  return { x: Math.round(win.x + rect.x), y: Math.round(win.y + rect.y) };
}

/** A real click on an element of the note's page. */
export async function clickElement(app, win, css, text, button = 1) {
  const { x, y } = await elementCentre(app, win, css, text);
  await clickAt(app, x, y, button);
}

/** Right-clicks the note's text at a point inside it and waits for the note menu. */
export async function openMenu(app, win, dx = 40, dy = 60) {
  await clickAt(app, win.x + dx, win.y + dy, 3);
  const open = await eventually(() => app.driver.executeScript('return document.querySelector(".context-menu") !== null'), 3000);
  if (!open) throw new Error('the note menu did not open');
}

/** Viewable windows straight under the root, menus and popups included. */
export async function viewableRootChildren(app) {
  const tree = await app.xrun('xwininfo', ['-root', '-children']);
  const ids = tree.match(/^\s+0x[0-9a-f]+/gim)?.map((s) => s.trim()) ?? [];
  let count = 0;
  for (const id of ids) {
    try {
      if (/IsViewable/.test(await app.xrun('xwininfo', ['-id', id]))) count++;
    } catch { /* gone */ }
  }
  return count;
}

// Helpers of the panel's end-to-end tests: a notes.db prepared before the
// program starts, waiting for the panel, clicks and typed text through the
// driver, answers to the panel's questions, and what the page stored.
import { existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import BetterSqlite3 from 'better-sqlite3';
import { build } from 'esbuild';
import { By, until } from 'selenium-webdriver';
import { IDENTIFIER, eventually, inPage, sleep, startApp } from './support.mjs';

export { By };

const COLUMNS = [
  'id INTEGER PRIMARY KEY AUTOINCREMENT',
  "content TEXT NOT NULL DEFAULT ''",
  "bg_color TEXT NOT NULL DEFAULT '#fef08a'",
  'font_size INTEGER NOT NULL DEFAULT 14',
  "font_color TEXT NOT NULL DEFAULT '#333333'",
  'is_top INTEGER NOT NULL DEFAULT 0',
  'is_locked INTEGER NOT NULL DEFAULT 0',
  'is_delete INTEGER NOT NULL DEFAULT 0',
  'pos_x REAL NOT NULL DEFAULT 100',
  'pos_y REAL NOT NULL DEFAULT 100',
  'width REAL NOT NULL DEFAULT 260',
  'height REAL NOT NULL DEFAULT 220',
  "mode TEXT NOT NULL DEFAULT 'normal'",
  'create_time INTEGER NOT NULL DEFAULT 0',
  'update_time INTEGER NOT NULL DEFAULT 0',
  "font_family TEXT NOT NULL DEFAULT 'Microsoft YaHei'",
];

export const DAY_MS = 24 * 60 * 60 * 1000;

/**
 * A fresh home folder whose notes.db holds `notes` (objects of column values),
 * so the program starts with a list and skips the empty-list waits.
 */
export function homeWithNotes(notes) {
  const home = mkdtempSync(join(tmpdir(), 'varu-e2e-'));
  const configDir = join(home, '.config', IDENTIFIER);
  mkdirSync(configDir, { recursive: true });
  const db = new BetterSqlite3(join(configDir, 'notes.db'));
  db.pragma('journal_mode = WAL');
  db.exec(`CREATE TABLE notes (${COLUMNS.join(', ')})`);
  db.exec('CREATE TABLE meta (key TEXT PRIMARY KEY,value TEXT NOT NULL)');
  const now = Date.now();
  // One transaction: thousands of notes are written in a moment.
  db.transaction(() => {
    for (const note of notes) {
      const row = { create_time: now, update_time: now, ...note };
      const keys = Object.keys(row);
      db.prepare(`INSERT INTO notes (${keys.join(', ')}) VALUES (${keys.map(() => '?').join(', ')})`).run(...keys.map((k) => row[k]));
    }
  })();
  db.close();
  return home;
}

/** Waits until the panel (not the loading screen) is rendered, with the driver on it. */
export async function waitForPanel(app, timeoutMs = 60000) {
  await app.switchToPanel();
  await app.driver.wait(until.elementLocated(By.css('.panel-root')), timeoutMs);
}

/** Starts the program, waits for its panel, runs `body` and always stops the program. */
export async function withApp(options, body) {
  const app = await startApp(options);
  try {
    await waitForPanel(app);
    await body(app);
  } finally {
    await app.stop();
  }
}

export function $(app, css) {
  return app.driver.findElement(By.css(css));
}

/** Every element matching `css`; asked again when the page replaced one while the driver collected them. */
export async function $$(app, css) {
  for (let attempt = 0; ; attempt++) {
    try {
      return await app.driver.findElements(By.css(css));
    } catch (e) {
      if (attempt >= 3 || !/stale/i.test(`${e.name} ${e.message}`)) throw e;
      await sleep(100);
    }
  }
}

export function click(app, css) {
  return clickNth(app, css, 0);
}

/** The texts of every element matching `css`. */
export function texts(app, css) {
  return app.driver.executeScript(
    `return Array.from(document.querySelectorAll(arguments[0]), (e) => e.textContent)`, css);
}

/** The records of the host's dialog log lines that begin with `what` ("question: ", "question answered: "), in order. */
function dialogRecords(app, what) {
  const marker = `][varu::host::dialog][DEBUG] ${what}`;
  if (!existsSync(app.logPath)) return [];
  return readFileSync(app.logPath, 'utf8').split('\n')
    .filter((line) => line.includes(marker))
    .map((line) => line.slice(line.indexOf(marker) + marker.length));
}

/** The texts of the questions the host has asked so far, in order (its log file names each one once). */
export function questionsAsked(app) {
  return dialogRecords(app, 'question: ').map((quoted) => JSON.parse(quoted));
}

/** The answers the host's questions got so far, "OK" or "Cancel". */
export function questionAnswers(app) {
  return dialogRecords(app, 'question answered: ');
}

/** The host's open message or question box: a visible dialog window titled with the product name that belongs to another. */
export async function dialogWindow(app) {
  const found = await app.x('search', '--onlyvisible', '--name', '^Varu Notes$').catch(() => '');
  for (const id of found.trim().split('\n').filter(Boolean)) {
    const props = await app.xrun('xprop', ['-id', id, 'WM_TRANSIENT_FOR', '_NET_WM_WINDOW_TYPE']).catch(() => '');
    const owner = /WM_TRANSIENT_FOR\(WINDOW\): window id # (0x[0-9a-f]+)/i.exec(props)?.[1];
    if (owner && /_NET_WM_WINDOW_TYPE_DIALOG/.test(props)) return { id, owner };
  }
  return null;
}

const answered = new WeakMap();

/**
 * Waits for the panel's question, checks its text when given, and answers it
 * as a person would: Return for OK, Escape for Cancel, on the host's box.
 */
export async function answerConfirm(app, accept, expectedText) {
  const done = answered.get(app) ?? 0;
  const text = await until_(() => questionsAsked(app)[done], 'the question');
  answered.set(app, done + 1);
  const box = await until_(() => dialogWindow(app), 'the question box');
  await app.x('windowactivate', '--sync', box.id).catch(() => undefined);
  await until_(async () => (await app.x('getwindowfocus').catch(() => '')).trim() === box.id, 'the question box focused');
  await sleep(200);
  await app.x('key', '--clearmodifiers', accept ? 'Return' : 'Escape');
  const answer = await until_(() => questionAnswers(app)[done], 'the answer');
  if (answer !== (accept ? 'OK' : 'Cancel')) throw new Error(`the question was answered ${answer}`);
  await until_(async () => (await dialogWindow(app))?.id !== box.id, 'the question box to close');
  if (expectedText !== undefined && text !== expectedText) throw new Error(`question was "${text}", not "${expectedText}"`);
  return text;
}

/** The settings record the page keeps in local storage. */
export async function storedSettings(app) {
  const text = await app.driver.executeScript(`return localStorage.getItem('varu-notes-settings')`);
  return text ? JSON.parse(text) : null;
}

export async function until_(check, what, timeoutMs = 15000) {
  const value = await eventually(check, timeoutMs);
  if (!value) throw new Error(`timed out waiting for ${what}`);
  return value;
}

export { eventually, inPage, sleep };

let dictionary;
/** The interface text of `key` in `language`, from the pages' own dictionary. */
export async function text(language, key, params) {
  if (!dictionary) {
    const out = await build({
      entryPoints: [resolve(import.meta.dirname, '../web/shared/i18n.ts')],
      bundle: true, format: 'esm', platform: 'node', target: 'es2022', write: false, logLevel: 'silent',
    });
    const file = join(mkdtempSync(join(tmpdir(), 'varu-i18n-')), 'i18n.mjs');
    writeFileSync(file, out.outputFiles[0].text);
    dictionary = await import(pathToFileURL(file).href);
  }
  return dictionary.lookup(language, key, params);
}

/** Whether the host showed a message box with this text (its log names every one). */
export function messageShown(app, message) {
  const logged = (content) => content.includes(`message box: ${message}`);
  if (logged(app.log())) return true;
  return existsSync(app.logPath) && logged(readFileSync(app.logPath, 'utf8'));
}

/** The panel's X window (titled with the product name, the one the size of the panel). */
export async function panelXWindow(app) {
  const windows = (await app.windows()).filter((w) => w.title === 'Varu Notes' && w.mapped);
  windows.sort((a, b) => b.width * b.height - a.width * a.height);
  return windows[0];
}

/**
 * Clicks an element of the panel with the real pointer on the X display
 * (button 3 for the context menu: the driver's own context click also sends
 * a primary click, which a person's right click never does).
 */
export async function pointerClick(app, element, button = 1) {
  const rect = await app.driver.executeScript('const r = arguments[0].getBoundingClientRect(); return [r.left, r.top, r.width, r.height]', element);
  const win = await panelXWindow(app);
  const x = Math.round(win.x + rect[0] + rect[2] / 2);
  const y = Math.round(win.y + rect[1] + rect[3] / 2);
  await app.x('mousemove', '--sync', x, y);
  await app.x('click', button);
}

export function rightClick(app, element) {
  return pointerClick(app, element, 3);
}

/**
 * The window handles the driver sees besides the panel's and that of the
 * hidden page holding the note windows' web process.
 */
export async function noteHandleCount(app) {
  return (await app.driver.getAllWindowHandles()).length - 2;
}

/** Opens one of the four tabs by its button (notes, settings, trash, about). */
export async function openTab(app, index) {
  const tabs = await app.driver.findElements(By.css('.tab-btn'));
  await tabs[index].click();
}

/**
 * Answers the host's GTK file chooser titled `title`: the save dialog gets the
 * whole path typed into its name field, the open dialog into its location field.
 */
export async function answerFileDialog(app, title, path, { save }) {
  const id = await until_(async () => {
    const found = await app.x('search', '--onlyvisible', '--name', title).catch(() => '');
    return found.trim().split('\n')[0] || null;
  }, `the dialog "${title}"`);
  await app.x('windowactivate', '--sync', id);
  await sleep(400);
  if (save) {
    await app.x('key', '--clearmodifiers', 'ctrl+a');
  } else {
    await app.x('key', '--clearmodifiers', 'ctrl+l');
  }
  await sleep(300);
  await app.x('type', '--delay', '15', path);
  await sleep(300);
  await app.x('key', 'Return');
}

/** Waits until the host showed a message box with this text: its log names every message it shows. */
export function waitForMessage(app, message) {
  return until_(() => messageShown(app, message), `the message "${message}"`);
}

/** Waits for the message box with this text and closes it as a person would, with Return; answers its window. */
export async function dismissMessage(app, message) {
  await waitForMessage(app, message);
  const box = await until_(() => dialogWindow(app), 'the message box');
  await app.x('windowactivate', '--sync', box.id).catch(() => undefined);
  await sleep(200);
  await app.x('key', '--clearmodifiers', 'Return');
  await until_(async () => (await dialogWindow(app))?.id !== box.id, 'the message box to close');
  return box;
}

/** Clicks the `index`-th element matching `css`, finding it again if the page replaced it meanwhile. */
export async function clickNth(app, css, index = 0) {
  for (let attempt = 0; ; attempt++) {
    try {
      const found = await until_(async () => {
        const all = await app.driver.findElements(By.css(css));
        return all.length > index ? all[index] : null;
      }, `${css} #${index}`);
      await found.click();
      return;
    } catch (e) {
      if (attempt >= 3 || !/stale/i.test(`${e.name} ${e.message}`)) throw e;
      await sleep(200);
    }
  }
}

/** Waits for an element of the current page and answers it. */
export function waitFor(app, css, timeoutMs = 15000) {
  return app.driver.wait(until.elementLocated(By.css(css)), timeoutMs);
}

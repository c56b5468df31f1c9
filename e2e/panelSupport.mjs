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
  for (const note of notes) {
    const row = { create_time: now, update_time: now, ...note };
    const keys = Object.keys(row);
    db.prepare(`INSERT INTO notes (${keys.join(', ')}) VALUES (${keys.map(() => '?').join(', ')})`).run(...keys.map((k) => row[k]));
  }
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

/** Waits for the panel's question, checks its text when given, and answers it. */
export async function answerConfirm(app, accept, expectedText) {
  await app.driver.wait(until.alertIsPresent(), 10000);
  const alert = await app.driver.switchTo().alert();
  const text = await alert.getText();
  if (accept) await alert.accept();
  else await alert.dismiss();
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

/** The window handles the driver sees besides the panel's. */
export async function noteHandleCount(app) {
  return (await app.driver.getAllWindowHandles()).length - 1;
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

// The panel as a screen reader and a keyboard user meet it: the accessible
// tree read over AT-SPI, Tab and Space and Enter pressed on the X display,
// the outcome read from local storage, the page and the X windows.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { startApp } from './support.mjs';
import { startAccessibility } from './accessSupport.mjs';
import {
  $, $$, By, homeWithNotes, openTab, panelXWindow, rightClick, sleep, storedSettings, text, until_, waitForPanel,
} from './panelSupport.mjs';

/** Starts the program with the accessibility bus on its display; always stops both. */
async function withReader(notes, body) {
  const access = await startAccessibility();
  const app = await startApp({ home: homeWithNotes(notes), env: access.env, beforeStart: access.beforeStart });
  try {
    await waitForPanel(app);
    await body(app, access);
  } finally {
    await app.stop();
    access.stop();
  }
}

// What a screen reader lists as the page's controls: the focusable nodes below the page itself.
const CHROME = new Set(['application', 'frame', 'filler', 'scroll pane', 'document web', 'panel']);
const controlsOf = (tree) => tree.filter((node) => node.states.includes('focusable') && !CHROME.has(node.role));
const brief = (node) => `${node.role} "${node.name}"${node.states.includes('checked') ? ' checked' : ''}${node.states.includes('selected') ? ' selected' : ''}`;

/** The texts of `[role, key or literal, state]` rows in `language`; a key is a dotted name. */
async function expected(language, rows) {
  const out = [];
  for (const [role, key, state] of rows) {
    const name = /^[a-z]+\.[a-zA-Z]+$/.test(key) ? await text(language, key) : key;
    out.push(`${role} "${name}"${state ? ` ${state}` : ''}`);
  }
  return out;
}

const TABS = (active) => ['notes', 'settings', 'trash', 'about'].map((id) => ['page tab', `tab.${id}`, id === active ? 'selected' : undefined]);

const NOTES_TAB = [
  ['entry', 'search.notes'], ['combo box', 'sort.by'], ['push button', 'sort.desc'], ['push button', 'action.new'],
  ...TABS('notes'),
  ['push button', 'list.selectAll'], ['list item', '买牛奶'], ['check box', 'list.selectNote'], ['push button', 'list.delete'],
];

// Default settings: minimise to tray and the celebration on, the others off, the light look.
const SETTINGS_TAB = [
  ...TABS('settings'),
  ['toggle button', 'settings.autostart'], ['toggle button', 'settings.showPanelOnStart'],
  ['toggle button', 'settings.minimizeToTray', 'checked'], ['toggle button', 'settings.darkMode'],
  ['combo box', 'settings.appearance'],
  ['push button', 'settings.opaque'], ...['90%', '80%', '70%', '60%', '50%'].map((label) => ['push button', label]),
  ['slider', 'settings.opacity'], ['entry', 'settings.placeholder'], ['toggle button', 'settings.wordCount'],
  ['combo box', 'settings.trashCleanup'], ['push button', 'settings.createShortcut'], ['combo box', 'settings.language'],
  ['toggle button', 'settings.celebration', 'checked'], ['push button', 'settings.exportBackup'],
  ['push button', 'settings.overwriteRestore'], ['push button', 'settings.mergeImport'], ['push button', 'settings.reset'],
];

/** Waits until the reader lists exactly these controls (the tree follows the page a moment later). */
async function readerSees(app, access, want) {
  let seen = [];
  const ok = await until_(async () => {
    seen = controlsOf(await access.tree(app.pid)).map(brief);
    return JSON.stringify(seen) === JSON.stringify(want);
  }, 'the controls', 15000).catch(() => false);
  if (!ok) assert.deepEqual(seen, want);
}

/** Gives the panel's X window the keyboard, as the window manager does for a person's click. */
async function activatePanel(app) {
  const win = await panelXWindow(app);
  await app.x('windowactivate', '--sync', win.id).catch(() => undefined);
  await sleep(300);
}

/**
 * The focused element: what it is, its name, its box, and the ring drawn for
 * it (on the drawn switch for a switch, on the search box for its field).
 */
function focused(app) {
  return app.driver.executeScript(`
    const e = document.activeElement;
    if (!e || e === document.body) return null;
    const holder = e.getAttribute('role') === 'switch' ? e.nextElementSibling
      : e.closest('.search-box') ?? e;
    const ring = getComputedStyle(holder);
    const box = (e.closest('.settings-card, .settings-footer') ?? e).getBoundingClientRect();
    const own = e.getBoundingClientRect();
    const scrolled = e.closest('.tab-content')?.scrollTop ?? 0;
    return {
      id: e.dataset.probe, tag: e.tagName.toLowerCase(), role: e.getAttribute('role') ?? '',
      name: e.getAttribute('aria-label') ?? e.textContent.trim(), checked: e.checked ?? null,
      ring: [ring.outlineStyle, ring.outlineColor, ring.outlineWidth].join(' '),
      ringColor: ring.outlineColor,
      grounds: ['--c-bg-warm', '--c-bg-white'].map((token) => getComputedStyle(e).getPropertyValue(token).trim()),
      // Page positions: the tab's content scrolls as the focus moves down.
      order: [box.top + scrolled, box.left, own.top + scrolled, own.left].map(Math.round),
      dark: document.documentElement.classList.contains('dark') || !!document.querySelector('.dark'),
    };`);
}

/** Numbers every control the page shows, so each one reached by Tab can be told apart. */
function probeControls(app) {
  return app.driver.executeScript(`
    const all = Array.from(document.querySelectorAll('button, input, select, [tabindex="0"]'))
      .filter((e) => !e.disabled && e.getClientRects().length > 0);
    all.forEach((e, i) => { e.dataset.probe = String(i); });
    return all.length;`);
}

/** Presses Tab with the real keyboard until `stop` holds for the focused element (at most `limit` times). */
async function tabUntil(app, stop, limit = 60) {
  for (let i = 0; i < limit; i++) {
    await app.x('key', '--clearmodifiers', 'Tab');
    await sleep(120);
    const now = await focused(app);
    if (now && stop(now)) return now;
  }
  throw new Error('Tab never reached the control');
}

/** The contrast ratio of two CSS colours (rgb()/rgba() or #rrggbb), as WCAG reckons it. */
function contrast(a, b) {
  const channels = (color) => (color.startsWith('#')
    ? [1, 3, 5].map((i) => parseInt(color.slice(i, i + 2), 16))
    : color.match(/[\d.]+/g).slice(0, 3).map(Number));
  const luminance = (color) => {
    const [r, g, b] = channels(color).map((v) => {
      const c = v / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

const SWITCH_SETTINGS = {
  'settings.autostart': 'autoStart', 'settings.showPanelOnStart': 'showPanelOnStart',
  'settings.minimizeToTray': 'minimizeToTray', 'settings.darkMode': 'darkMode',
  'settings.wordCount': 'showWordCount', 'settings.celebration': 'enableCelebration',
};

describe('the panel for a screen reader', () => {
  test('names every control, switch and tab with its role and state, in the chosen language', async () => {
    await withReader([{ content: '买牛奶' }], async (app, access) => {
      await readerSees(app, access, await expected('zh-CN', NOTES_TAB));
      await openTab(app, 1);
      await readerSees(app, access, await expected('zh-CN', SETTINGS_TAB));

      const language = (await $$(app, '.settings-card select'))[2];
      await (await language.findElement(By.css('option[value="en"]'))).click();
      await readerSees(app, access, await expected('en', SETTINGS_TAB));
      await openTab(app, 0);
      await readerSees(app, access, await expected('en', NOTES_TAB));
    });
  });
});

describe('the panel from the keyboard', () => {
  test('Tab reaches every settings control in the order seen, each with the buttons\' ring, and Space turns each switch', async () => {
    await withReader([{ content: '买牛奶' }], async (app) => {
      await openTab(app, 1);
      await until_(async () => (await $$(app, '.settings-card')).length === 13, 'the settings cards');
      const count = await probeControls(app);
      await activatePanel(app);
      // Start from the settings tab's own button, then walk on with Tab.
      await (await $$(app, '.tab-btn'))[1].click();

      const settingOf = new Map();
      for (const [key, setting] of Object.entries(SWITCH_SETTINGS)) settingOf.set(await text('zh-CN', key), setting);
      const reached = [];
      const switched = [];
      for (let i = 0; i < count + 5; i++) {
        await app.x('key', '--clearmodifiers', 'Tab');
        await sleep(120);
        const now = await focused(app);
        if (!now || now.id == null || reached.some((r) => r.id === now.id)) break;
        reached.push(now);
        if (now.role !== 'switch') continue;
        const setting = settingOf.get(now.name);
        assert.ok(setting, `a switch named "${now.name}"`);
        const before = (await storedSettings(app))?.[setting];
        await app.x('key', '--clearmodifiers', 'space');
        await until_(async () => {
          const after = await storedSettings(app);
          return after && after[setting] !== before && after[setting] === !now.checked;
        }, `${setting} turned by Space`);
        assert.equal((await focused(app)).checked, !now.checked, `${now.name} shows its new state`);
        switched.push(setting);
      }
      // One round of Tab reaches every control once, and from the first tab on in the order they are seen:
      // top to bottom, a settings card's controls together, cards of one row left to right.
      assert.equal(reached.length, count, `reached ${reached.map((r) => r.name).join(', ')}`);
      const seenOrder = [...reached].sort((a, b) => {
        for (let k = 0; k < 4; k++) if (a.order[k] !== b.order[k]) return a.order[k] - b.order[k];
        return 0;
      });
      const first = reached.indexOf(seenOrder[0]);
      const round = [...reached.slice(first), ...reached.slice(0, first)];
      assert.deepEqual(round.map((r) => r.name), seenOrder.map((r) => r.name));
      assert.deepEqual(switched, Object.values(SWITCH_SETTINGS));
      assert.ok(reached.at(-1).dark, 'the dark-mode switch turned the page dark on the way');

      // Every control draws the ring a button draws in the same mode: the trash tab's
      // button in the light page, the tab buttons reached again in the dark one.
      const ringOf = { false: reached[0].ring, true: reached.at(-1).ring };
      assert.deepEqual([reached[0].tag, reached.at(-1).tag], ['button', 'button']);
      for (const ring of Object.values(ringOf)) assert.doesNotMatch(ring, /^none/);
      for (const now of reached) {
        assert.equal(now.ring, ringOf[now.dark], `the ring of ${now.tag} "${now.name}"${now.dark ? ' (dark)' : ''}`);
      }
      // And it stands out from the page and the cards in both modes (3:1, as for any part of a control).
      for (const now of [reached[0], reached.at(-1)]) {
        for (const ground of now.grounds) {
          const ratio = contrast(now.ringColor, ground);
          assert.ok(ratio >= 3, `ring ${now.ringColor} on ${ground}: ${ratio.toFixed(2)}:1`);
        }
      }
    });
  });

  test('Enter on a focused row opens its note; Space on its check box only selects it', async () => {
    await withReader([{ content: '买牛奶' }, { content: '写周报' }], async (app, access) => {
      await until_(async () => (await $$(app, '.note-item')).length === 2, 'the rows');
      await activatePanel(app);
      await $(app, '.search-box input').click();
      const rowId = await app.driver.executeScript(
        `return document.querySelector('.note-item:nth-child(2)').dataset.noteId`);
      const row = await tabUntil(app, (now) => now.tag === 'div' && now.role === 'listitem'
        && now.name.startsWith('写周报'));
      assert.ok(row);

      await app.x('key', '--clearmodifiers', 'Tab');
      await sleep(150);
      assert.equal((await focused(app)).tag, 'input');
      await app.x('key', '--clearmodifiers', 'space');
      await until_(async () => (await $$(app, '.batch-count')).length === 1, 'the selection');
      await app.x('key', '--clearmodifiers', 'space');
      await until_(async () => (await $$(app, '.batch-count')).length === 0, 'the selection emptied');
      assert.equal((await app.windows()).filter((w) => w.title !== 'Varu Notes' && w.mapped).length, 0);

      await app.x('key', '--clearmodifiers', 'shift+Tab');
      await sleep(150);
      assert.equal((await focused(app)).role, 'listitem');
      await app.x('key', '--clearmodifiers', 'Return');
      const note = await until_(async () => (await app.windows()).find((w) => w.title.startsWith('写周报') && w.mapped),
        'the note window of the focused row').catch(async (e) => {
        throw new Error(`${e.message}: ${JSON.stringify(await app.windows())} ${JSON.stringify(await focused(app))}`);
      });
      assert.ok(note);
      const stored = await storedSettings(app);
      assert.deepEqual(stored?.openNoteIds, [Number(rowId)]);

      // The note window's title-bar buttons keep their names for the reader.
      const names = await Promise.all(['note.newNote', 'note.unlocked', 'note.pin', 'note.close'].map((k) => text('zh-CN', k)));
      await until_(async () => {
        const buttons = (await access.tree(app.pid)).filter((n) => n.role === 'push button').map((n) => n.name);
        return names.every((name) => buttons.includes(name));
      }, 'the note window\'s named buttons');
    });
  });
});

/** Presses one key with the real keyboard and lets the page follow. */
async function press(app, key) {
  await app.x('key', '--clearmodifiers', key);
  await sleep(200);
}

/**
 * What the reader lists inside the page's last `container` (the open menu
 * comes after the list and its sort box's own menu): `role "name"` and state.
 */
async function readerMenu(app, access, container, role) {
  const tree = await access.tree(app.pid);
  const start = tree.findLastIndex((node) => node.role === container);
  if (start < 0) return [];
  const inside = [];
  for (const node of tree.slice(start + 1)) {
    if (node.depth <= tree[start].depth) break;
    if (node.role === role) inside.push(brief(node));
  }
  return inside;
}

describe('the list\'s menus from the keyboard', () => {
  test('the Menu key and Shift+F10 open a row\'s menu on its first entry; the arrows, Enter, Space and Escape work it and its colour picker', async () => {
    await withReader([{ content: '买牛奶', bg_color: '#fef08a' }], async (app, access) => {
      await until_(async () => (await $$(app, '.note-item')).length === 1, 'the row');
      await activatePanel(app);
      await $(app, '.search-box input').click();
      const row = await tabUntil(app, (now) => now.role === 'listitem');

      await press(app, 'Menu');
      const [pin, recolour, remove] = await Promise.all(['ctx.pin', 'list.changeColor', 'ctx.deleteNote'].map((k) => text('zh-CN', k)));
      let now = await focused(app);
      assert.deepEqual([now.role, now.name], ['menuitem', pin], 'the first entry holds the focus');
      assert.equal(now.ring, row.ring, 'with the ring of the row and the buttons');
      let entries = [];
      await until_(async () => {
        entries = await readerMenu(app, access, 'menu', 'menu item');
        return entries.length === 3;
      }, 'the menu for the reader').catch(() => undefined);
      // The focused entry is the one the reader calls selected.
      assert.deepEqual(entries, [`menu item "${pin}" selected`, `menu item "${recolour}"`, `menu item "${remove}"`]);

      // Up wraps round to the last entry, Down back to the first and on.
      await press(app, 'Up');
      assert.equal((await focused(app)).name, remove);
      await press(app, 'Down');
      await press(app, 'Down');
      assert.equal((await focused(app)).name, recolour);
      await press(app, 'Return');

      // The colour picker starts on the note's colour; each dot is a named choice.
      const names = await Promise.all(['yellow', 'pink', 'green', 'blue', 'orange', 'purple', 'white', 'gray']
        .map((id) => text('zh-CN', `color.${id}`)));
      await until_(async () => (await focused(app))?.role === 'radio', 'the picker taking the focus');
      now = await focused(app);
      assert.equal(now.name, names[0]);
      assert.match(now.ring, /^solid /);
      let dots = [];
      await until_(async () => {
        dots = await readerMenu(app, access, 'document web', 'radio button');
        return dots.length === names.length;
      }, 'the dots for the reader').catch(() => undefined);
      assert.deepEqual(dots, names.map((name, i) => `radio button "${name}"${i === 0 ? ' checked' : ''}`));
      await press(app, 'Right');
      assert.equal((await focused(app)).name, names[1]);
      await press(app, 'space');
      await until_(() => app.notes()[0].bg_color === '#fda4af', 'the pink stored in notes.db');
      await until_(async () => (await $$(app, '.panel-color-picker')).length === 0, 'the picker closed');
      assert.equal((await focused(app))?.role, 'listitem', 'the focus back on the row');

      // Shift+F10 opens it too; Escape closes it and gives the row its focus back.
      await press(app, 'shift+F10');
      assert.equal((await focused(app))?.role, 'menuitem');
      await press(app, 'Escape');
      await until_(async () => (await $$(app, '.panel-context-menu')).length === 0, 'the menu closed by Escape');
      now = await focused(app);
      assert.equal(now?.role, 'listitem');
      assert.equal(app.notes()[0].is_top, 0, 'Escape ran no entry');
      assert.ok((await app.windows()).every((w) => w.title === 'Varu Notes' || !w.mapped), 'and opened no note');
    });
  });

  test('a menu opened by a right-click takes the focus without a ring until a key is pressed', async () => {
    await withReader([{ content: '写周报' }], async (app) => {
      await until_(async () => (await $$(app, '.note-item')).length === 1, 'the row');
      await activatePanel(app);
      await rightClick(app, await $(app, '.note-item-text'));
      await until_(async () => (await focused(app))?.role === 'menuitem', 'the menu taking the focus');
      assert.match((await focused(app)).ring, /^none /, 'no ring for the pointer');
      await press(app, 'Down');
      const now = await focused(app);
      assert.equal(now.name, await text('zh-CN', 'list.changeColor'));
      assert.match(now.ring, /^solid /, 'the ring once a key moves the focus');
      await press(app, 'Escape');
      await until_(async () => (await $$(app, '.panel-context-menu')).length === 0, 'the menu closed');
    });
  });
});

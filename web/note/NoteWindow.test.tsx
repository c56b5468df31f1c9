// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installMemoryStorage } from '../test-support/memoryStorage';
import { loadPage, type Page } from '../test-support/page';
import { monitorOf, SqliteBridge } from '../test-support/sqliteBridge';
import { watchStyleReads } from '../test-support/styleReads';
import { writeStylesAsAttributes } from '../shared/styleAttribute';

// As the note page does before its first drawing.
writeStylesAsAttributes();

const NOTE = 7;
let bridge: SqliteBridge;
let page: Page;

beforeEach(async () => {
  installMemoryStorage();
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  vi.setSystemTime(1_700_000_000_000);
  bridge = new SqliteBridge({ monitor: monitorOf(1920, 1080, 1.5) });
  bridge.on('close_note_window', () => null).on('hide_note_window', () => null).on('create_note_window', () => null);
  page = await loadPage(bridge, `note-${NOTE}`);
  await page.db.setupSchema();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
  bridge.dispose();
});

/** Lets timers run for `ms` and every command and event they started finish. */
async function pass(ms = 0): Promise<void> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
    await bridge.settle();
    await vi.advanceTimersByTimeAsync(0);
  });
}

function row(id = NOTE): Record<string, unknown> | undefined {
  const db = bridge.open();
  try {
    return db.prepare('SELECT * FROM notes WHERE id = ?').get(id) as Record<string, unknown> | undefined;
  } finally {
    db.close();
  }
}

function insert(values: Record<string, unknown>): void {
  const db = bridge.open();
  const keys = Object.keys(values);
  db.prepare(`INSERT INTO notes (${keys.join(', ')}) VALUES (${keys.map(() => '?').join(', ')})`).run(...Object.values(values));
  db.close();
}

function commands(cmd: string) {
  return bridge.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
}

function contentWrites(): unknown[] {
  return commands('plugin:sql|execute')
    .filter((a) => /^UPDATE notes SET content = \?/.test(String(a.query)))
    .map((a) => (a.values as unknown[])[0]);
}

async function mount(noteId: number | null = NOTE) {
  const { NoteWindow } = await import('./NoteWindow');
  const view = render(<NoteWindow noteId={noteId} />);
  await pass();
  return view;
}

/** Another page of the same program, for broadcasts from elsewhere. */
async function otherPage() {
  const channel = bridge.page('main');
  return {
    emit: (event: string, payload: unknown) => channel.invoke('plugin:event|emit', { event, payload }),
    emitTo: (target: string, event: string, payload: unknown) =>
      channel.invoke('plugin:event|emit_to', { target, event, payload }),
  };
}

const settings = () => page.settings.useSettingsStore.getState();

describe('start', () => {
  it('inserts a missing note, shows it, lists it as open and titles the window', async () => {
    const view = await mount();
    expect(row()).toMatchObject({ content: '', is_delete: 0 });
    expect(view.container.querySelector('.note-card')).not.toBeNull();
    expect(settings().settings.openNoteIds).toEqual([NOTE]);
    expect(commands('plugin:window|set_title').at(-1)).toMatchObject({ label: `note-${NOTE}`, value: '便签' });
  });

  it('an invalid id closes the window and inserts nothing', async () => {
    await mount(null);
    expect(console.error).toHaveBeenCalledWith('无效的便签 ID，关闭窗口');
    expect(commands('plugin:window|close')).toHaveLength(1);
    expect(row()).toBeUndefined();
    expect(settings().settings.openNoteIds).toEqual([]);
  });

  it('a note in the trash keeps the loading view', async () => {
    insert({ id: NOTE, content: 'gone', is_delete: 1, create_time: 1, update_time: 1 });
    const view = await mount();
    expect(view.container.textContent).toBe('加载中…');
  });
});

describe('typing', () => {
  it('"abc" typed quickly is one write; the indicator goes saving, saved, away; the title follows', async () => {
    const view = await mount();
    const area = view.container.querySelector('textarea')!;
    for (const value of ['a', 'ab', 'abc']) {
      fireEvent.input(area, { target: { value } });
      await pass(50);
    }
    expect(view.container.querySelector('.save-indicator.saving')).not.toBeNull();
    expect(contentWrites()).toEqual([]);
    await pass(300);
    expect(contentWrites()).toEqual(['abc']);
    expect(row()?.content).toBe('abc');
    expect(view.container.querySelector('.save-indicator.saved')).not.toBeNull();
    expect(commands('plugin:window|set_title').at(-1)?.value).toBe('abc - 便签');
    await pass(2000);
    expect(view.container.querySelector('.save-indicator')).toBeNull();
  });

  it('text typed while a save is in flight stays on screen and is saved after it', async () => {
    const view = await mount();
    const area = view.container.querySelector('textarea')!;
    fireEvent.input(area, { target: { value: 'one' } });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(300); // the save of "one" starts
    });
    fireEvent.input(area, { target: { value: 'one two' } });
    await pass();
    expect(area.value).toBe('one two');
    await pass(300);
    expect(row()?.content).toBe('one two');
    expect(area.value).toBe('one two');
  });
});

describe('a write that fails', () => {
  function refuseWrites(refuse: boolean): void {
    const db = bridge.open();
    db.exec(refuse
      ? "CREATE TRIGGER refuse BEFORE UPDATE ON notes BEGIN SELECT RAISE(ABORT, 'attempt to write a readonly database'); END"
      : 'DROP TRIGGER refuse');
    db.close();
  }

  it('shows the failed state with its cause, tells the panel once, keeps the window and writes once it can', async () => {
    const view = await mount();
    settings().updateSettings({ minimizeToTray: false });
    refuseWrites(true);
    const area = view.container.querySelector('textarea')!;
    fireEvent.input(area, { target: { value: 'kept' } });
    await pass(300);
    const badge = () => view.container.querySelector('.save-failed');
    expect(badge()?.textContent).toBe('未保存');
    expect(badge()?.getAttribute('title')).toBe('保存失败：数据库文件是只读的。文字保留在窗口中，正在自动重试…');
    expect(view.container.querySelector('.save-indicator')).toBeNull();

    fireEvent.input(area, { target: { value: 'kept text' } });
    await pass(300);
    await pass(3000);
    await pass(3000);
    const told = () => bridge.broadcasts.filter((b) => b.event === 'note-save-failed' || b.event === 'note-save-recovered');
    expect(told()).toEqual([
      { event: 'note-save-failed', from: `note-${NOTE}`, payload: { id: NOTE, error: 'attempt to write a readonly database' } },
    ]);
    // Escape does not close a window whose text is not written.
    fireEvent.keyDown(window, { key: 'Escape' });
    await pass();
    expect(commands('close_note_window')).toEqual([]);
    expect(area.value).toBe('kept text');

    refuseWrites(false);
    await pass(3000);
    expect(row()?.content).toBe('kept text');
    expect(badge()).toBeNull();
    expect(view.container.querySelector('.save-indicator.saved')).not.toBeNull();
    // The panel drops its message if it is still waiting to be seen.
    expect(told().map((b) => [b.event, b.payload])).toEqual([
      ['note-save-failed', { id: NOTE, error: 'attempt to write a readonly database' }],
      ['note-save-recovered', { id: NOTE }],
    ]);
    fireEvent.keyDown(window, { key: 'Escape' });
    await pass();
    expect(commands('close_note_window')).toEqual([{ noteId: NOTE }]);
  });
});

describe('geometry', () => {
  it('a move and a resize within 500 ms are both written in logical pixels', async () => {
    await mount();
    const host = await otherPage();
    await host.emitTo(`note-${NOTE}`, 'window-moved', { x: 300, y: 150 });
    await pass(200);
    await host.emitTo(`note-${NOTE}`, 'window-resized', { width: 450, height: 390 });
    await pass(499);
    expect(row()).toMatchObject({ pos_x: 200, pos_y: 100 });
    await pass(1);
    expect(row()).toMatchObject({ width: 300, height: 260 });
  });

  // The monitor is at scale 1.5: physical 600, 300 is logical 400, 200.
  it.each([
    ['put elsewhere before the page listened: the place it is at is written', { x: 600, y: 300 }, { pos_x: 400, pos_y: 200 }],
    ['where the note says: nothing is written', { x: 150, y: 90 }, { pos_x: 100, pos_y: 60 }],
  ])('a window %s', async (_name, at, expected) => {
    insert({ id: NOTE, content: 'x', pos_x: 100, pos_y: 60, create_time: 1, update_time: 1 });
    bridge.on('plugin:window|outer_position', () => at);
    await mount();
    await pass(500);
    expect(row()).toMatchObject(expected);
    const positionWrites = commands('plugin:sql|execute').filter((a) => /SET pos_x/.test(String(a.query)));
    expect(positionWrites).toHaveLength(expected.pos_x === 100 ? 0 : 1);
  });
});

describe('closing writes what is waiting', () => {
  it.each([
    ['Escape with minimise-to-tray off', false],
    ['Escape with minimise-to-tray on', true],
  ])('%s', async (_name, minimizeToTray) => {
    settings().updateSettings({ minimizeToTray });
    const view = await mount();
    fireEvent.input(view.container.querySelector('textarea')!, { target: { value: 'last words' } });
    fireEvent.keyDown(window, { key: 'Escape' });
    await pass();
    if (minimizeToTray) {
      expect(commands('hide_note_window')).toEqual([{ noteId: NOTE }]);
      expect(settings().settings.openNoteIds).toEqual([NOTE]);
      await pass(300);
    } else {
      expect(commands('close_note_window')).toEqual([{ noteId: NOTE }]);
      expect(settings().settings.openNoteIds).toEqual([]);
    }
    expect(row()?.content).toBe('last words');
  });

  it('"note-deleted" from elsewhere writes the typed text, then closes the window', async () => {
    const view = await mount();
    fireEvent.input(view.container.querySelector('textarea')!, { target: { value: 'typed' } });
    await (await otherPage()).emit('note-deleted', { id: NOTE });
    await pass();
    expect(row()?.content).toBe('typed');
    expect(commands('plugin:window|close')).toHaveLength(1);
  });

  it('"note-deleted" for another note is ignored', async () => {
    await mount();
    await (await otherPage()).emit('note-deleted', { id: NOTE + 1 });
    await pass();
    expect(commands('plugin:window|close')).toHaveLength(0);
  });

  it('the host hook before a close writes the waiting saves', async () => {
    const view = await mount();
    fireEvent.input(view.container.querySelector('textarea')!, { target: { value: 'quit now' } });
    const host = await otherPage();
    await host.emitTo(`note-${NOTE}`, 'window-moved', { x: 30, y: 60 });
    await pass();
    await act(async () => {
      const hook = globalThis.__VARU_BEFORE_CLOSE__;
      expect(hook).toBeTypeOf('function');
      await hook!();
    });
    expect(row()).toMatchObject({ content: 'quit now', pos_x: 20, pos_y: 40 });
  });
});

describe('patches from elsewhere', () => {
  it('reach the display and the store record, and a pin sets always-on-top', async () => {
    const view = await mount();
    const host = await otherPage();
    await host.emit('note-updated', { id: NOTE, patch: { bg_color: '#93c5fd', is_top: 1, update_time: 5 } });
    await pass();
    expect(page.notes.useNoteStore.getState().notes.find((n) => n.id === NOTE)?.bg_color).toBe('#93c5fd');
    expect(commands('plugin:window|set_always_on_top').at(-1)).toMatchObject({ value: true });
    // an own save afterwards does not bring the older colour back
    fireEvent.input(view.container.querySelector('textarea')!, { target: { value: 'x' } });
    await pass(300);
    const card = view.container.querySelector<HTMLElement>('.note-card')!;
    expect(card.style.background).toContain('147');
  });

  it('never replace text that is still waiting to be saved', async () => {
    const view = await mount();
    const area = view.container.querySelector('textarea')!;
    fireEvent.input(area, { target: { value: 'mine' } });
    await (await otherPage()).emit('note-updated', { id: NOTE, patch: { content: 'theirs', update_time: 5 } });
    await pass();
    expect(area.value).toBe('mine');
    await pass(300);
    expect(row()?.content).toBe('mine');
  });
});

describe('a restore or merge elsewhere', () => {
  /** What the panel's import leaves: the rows changed by another connection, then the event. */
  async function restoreElsewhere(statements: string) {
    const db = bridge.open();
    db.exec(statements);
    db.close();
    await (await otherPage()).emit('notes-imported', null);
    await pass();
  }

  async function mountWithTyping() {
    insert({ id: NOTE, content: 'before', create_time: 1, update_time: 1 });
    const view = await mount();
    settings().updateSettings({ minimizeToTray: false });
    const area = view.container.querySelector('textarea')!;
    fireEvent.input(area, { target: { value: 'before, typed' } });
    await pass(100); // its save still waits
    return { view, area };
  }

  it('shows the restored note whole and forgets the text waiting to be saved; the next key keeps the restored text', async () => {
    const { view, area } = await mountWithTyping();
    await restoreElsewhere(`UPDATE notes SET content = 'restored', bg_color = '#93c5fd', font_size = 20,
      font_family = 'KaiTi', is_top = 1, pos_x = 40 WHERE id = ${NOTE}`);
    expect(area.value).toBe('restored');
    expect(area.style.fontSize).toBe('20px');
    expect(view.container.querySelector<HTMLElement>('.note-card')!.style.background).toContain('147');
    expect(commands('plugin:window|set_always_on_top').at(-1)).toMatchObject({ value: true });
    expect(commands('update_note_window').at(-1)).toMatchObject({ noteId: NOTE, x: 40, isTop: true });
    await pass(5000);
    expect(contentWrites()).toEqual([]);
    expect(row()?.content).toBe('restored');

    fireEvent.input(area, { target: { value: 'restored!' } });
    await pass(300);
    expect(row()?.content).toBe('restored!');
  });

  it('switches to the restored mode', async () => {
    const { view } = await mountWithTyping();
    await restoreElsewhere(`UPDATE notes SET mode = 'todo', content = '[{"text":"item","done":true}]' WHERE id = ${NOTE}`);
    expect([...view.container.querySelectorAll<HTMLInputElement>('.todo-item-text')].map((i) => i.value)).toEqual(['item']);
    await pass(5000);
    expect(row()).toMatchObject({ mode: 'todo', content: '[{"text":"item","done":true}]' });
  });

  it.each([
    ['removed', `DELETE FROM notes WHERE id = ${NOTE}`, undefined],
    ['trashed', `UPDATE notes SET is_delete = 1, content = 'in the trash' WHERE id = ${NOTE}`, 'in the trash'],
  ])('a note the restore %s closes its window without writing into its row', async (_what, statement, content) => {
    await mountWithTyping();
    await restoreElsewhere(statement);
    expect(commands('plugin:window|close')).toHaveLength(1);
    expect(globalThis.__VARU_BEFORE_CLOSE__).toBeUndefined();
    await pass(5000);
    expect(contentWrites()).toEqual([]);
    expect(row()?.content).toBe(content);
  });

  it('a note the restore left as it was keeps the text typed meanwhile', async () => {
    const { area } = await mountWithTyping();
    await restoreElsewhere('UPDATE notes SET update_time = 99 WHERE 0');
    expect(area.value).toBe('before, typed');
    await pass(300);
    expect(row()?.content).toBe('before, typed');
    expect(commands('update_note_window')).toEqual([]);
  });
});

describe('a save that changes no row', () => {
  it('is a failure the title bar shows, with its cause, and the text stays', async () => {
    const view = await mount();
    const db = bridge.open();
    db.exec(`DELETE FROM notes WHERE id = ${NOTE}`);
    db.close();
    const area = view.container.querySelector('textarea')!;
    fireEvent.input(area, { target: { value: 'nowhere to go' } });
    await pass(300);
    const badge = view.container.querySelector('.save-failed');
    expect(badge?.getAttribute('title')).toBe('保存失败：这条便签已不存在。文字保留在窗口中，正在自动重试…');
    expect(view.container.querySelector('.save-indicator.saved')).toBeNull();
    expect(area.value).toBe('nowhere to go');
    expect(bridge.broadcasts.filter((b) => b.event === 'note-save-failed').map((b) => b.payload)).toEqual([
      { id: NOTE, error: `no such note: ${NOTE}` },
    ]);
  });
});

async function openMenu(view: ReturnType<typeof render>) {
  fireEvent.contextMenu(view.container.querySelector('.note-card')!, { clientX: 10, clientY: 10 });
  await pass();
}

function entry(view: ReturnType<typeof render>, text: string): HTMLElement {
  const found = [...(view.container as HTMLElement).querySelectorAll<HTMLElement>('.context-menu-item')].find((el) =>
    el.textContent?.startsWith(text),
  );
  if (!found) throw new Error(`no entry ${text}`);
  return found;
}

describe('menu', () => {
  it('a switch within 300 ms of typing turns the typed lines into items, and the waiting save writes nothing back', async () => {
    const view = await mount();
    fireEvent.input(view.container.querySelector('textarea')!, { target: { value: 'a\n\n  b ' } });
    await pass(100);
    await openMenu(view);
    fireEvent.click(entry(view, '切换为Todo模式'));
    await pass(1000);
    expect(row()).toMatchObject({ mode: 'todo', content: '[{"text":"a","done":false},{"text":"b","done":false}]' });
    expect([...view.container.querySelectorAll<HTMLInputElement>('.todo-item-text')].map((i) => i.value)).toEqual(['a', 'b']);
    expect(contentWrites()).toEqual([]);
  });

  it('delete arms on the first click, disarms after 2000 ms, and trashes on two clicks', async () => {
    const view = await mount();
    await openMenu(view);
    fireEvent.click(entry(view, '删除便签'));
    await pass();
    expect(entry(view, '再点一次确认删除')).toBeTruthy();
    await pass(1999);
    expect(entry(view, '再点一次确认删除')).toBeTruthy();
    await pass(1);
    fireEvent.click(entry(view, '删除便签'));
    await pass(500);
    fireEvent.click(entry(view, '再点一次确认删除'));
    await pass();
    expect(row()?.is_delete).toBe(1);
    expect(commands('close_note_window')).toEqual([{ noteId: NOTE }]);
  });

  it('a click outside closes the menu and disarms delete; a click inside keeps it', async () => {
    const view = await mount();
    await openMenu(view);
    fireEvent.click(entry(view, '删除便签'));
    fireEvent.click(view.container.querySelector('.context-menu')!);
    await pass();
    expect(entry(view, '再点一次确认删除')).toBeTruthy();
    fireEvent.click(view.container.querySelector('textarea')!);
    await pass();
    expect(view.container.querySelector('.context-menu')).toBeNull();
    await openMenu(view);
    expect(entry(view, '删除便签')).toBeTruthy();
  });

  it('a picker writes its column and closes; the card takes the colour with the opacity', async () => {
    settings().updateSettings({ noteOpacity: 0.5 });
    const view = await mount();
    await openMenu(view);
    fireEvent.click(entry(view, '背景颜色'));
    await pass();
    expect(view.container.querySelector('.context-menu')).toBeNull();
    fireEvent.click(view.container.querySelectorAll('.color-dot')[2]);
    await pass();
    expect(row()?.bg_color).toBe('#86efac');
    expect(view.container.querySelector('.color-picker-panel')).toBeNull();
    expect(view.container.querySelector<HTMLElement>('.note-card')!.style.background).toMatch(/rgba\(134, ?239, ?172, ?0\.5\)/);
  });

  it('card, body, menu and picker get their styles without the page reading element.style', async () => {
    const reads = watchStyleReads();
    const view = await mount();
    await openMenu(view);
    expect(view.container.querySelector('.context-menu')!.getAttribute('style')).toMatch(/left: \d+px; top: \d+px; max-height: \d+px/);
    fireEvent.click(entry(view, '背景颜色'));
    await pass();
    fireEvent.click(view.container.querySelectorAll('.color-dot')[2]);
    await pass();
    expect(view.container.querySelector('.note-card')!.getAttribute('style')).toMatch(/^background: rgba\(134, ?239, ?172/);
    expect(view.container.querySelector('textarea')!.getAttribute('style')).toBe('font-size: 14px; color: #333333; font-family: Microsoft YaHei');
    expect(reads).toEqual([]);
  });

  it('a colour picked after a change of language titles the window in the new language', async () => {
    const view = await mount();
    fireEvent.input(view.container.querySelector('textarea')!, { target: { value: 'abc' } });
    await pass(300);
    settings().updateSettings({ language: 'en' });
    await pass();
    expect(commands('plugin:window|set_title').at(-1)?.value).toBe('abc - 便签');
    await openMenu(view);
    fireEvent.click(entry(view, 'Background Color'));
    await pass();
    fireEvent.click(view.container.querySelectorAll('.color-dot')[2]);
    await pass();
    expect(commands('plugin:window|set_title').at(-1)?.value).toBe('abc - Note');
  });

  it('the font-size entry shows the size', async () => {
    const view = await mount();
    await openMenu(view);
    expect(entry(view, '字号').textContent).toBe('字号：14px');
  });
});

describe('hiding the window', () => {
  it.each([
    ['the menu', async (view: ReturnType<typeof render>) => openMenu(view), '.context-menu-base'],
    ['a picker', async (view: ReturnType<typeof render>) => {
      await openMenu(view);
      fireEvent.click(entry(view, '背景颜色'));
      await pass();
    }, '.context-menu-base'],
  ])('closes %s opened before Escape hid it', async (_what, open, css) => {
    settings().updateSettings({ minimizeToTray: true });
    const view = await mount();
    await open(view);
    expect(view.container.querySelector(css)).not.toBeNull();
    fireEvent.keyDown(window, { key: 'Escape' });
    await pass();
    expect(commands('hide_note_window')).toEqual([{ noteId: NOTE }]);
    expect(view.container.querySelector(css)).toBeNull();
  });

  it('closes the menu when the page is hidden by other means', async () => {
    const view = await mount();
    await openMenu(view);
    Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
    try {
      await act(async () => {
        document.dispatchEvent(new Event('visibilitychange'));
      });
    } finally {
      Reflect.deleteProperty(document, 'visibilityState');
    }
    expect(view.container.querySelector('.context-menu')).toBeNull();
  });
});

describe('keys', () => {
  it('Ctrl+Shift+P pins and sets always-on-top, twice undoes it; Ctrl+Shift+L locks the drag region away', async () => {
    const view = await mount();
    fireEvent.keyDown(window, { key: 'P', ctrlKey: true, shiftKey: true });
    await pass();
    expect(row()?.is_top).toBe(1);
    expect(commands('plugin:window|set_always_on_top').at(-1)).toMatchObject({ value: true });
    fireEvent.keyDown(window, { key: 'p', ctrlKey: true, shiftKey: true });
    await pass();
    expect(row()?.is_top).toBe(0);
    expect(commands('plugin:window|set_always_on_top').at(-1)).toMatchObject({ value: false });

    const bar = view.container.querySelector('.note-titlebar')!;
    expect(bar.hasAttribute('data-drag-region')).toBe(true);
    fireEvent.keyDown(window, { key: 'L', ctrlKey: true, shiftKey: true });
    await pass();
    expect(row()?.is_locked).toBe(1);
    expect(bar.hasAttribute('data-drag-region')).toBe(false);
    expect(view.container.querySelector('.note-title')!.hasAttribute('data-drag-region')).toBe(false);
  });
});

describe('word count', () => {
  const bar = (view: Awaited<ReturnType<typeof mount>>) => view.container.querySelector('.word-count-bar')?.textContent ?? null;

  it('follows the stored text and the typing while the bar is on', async () => {
    settings().updateSettings({ showWordCount: true });
    insert({ id: NOTE, content: 'two words', create_time: 1, update_time: 1 });
    const view = await mount();
    expect(bar(view)).toBe('9 字符 · 2 词');
    fireEvent.input(view.container.querySelector('textarea')!, { target: { value: 'now three words' } });
    await pass();
    expect(bar(view)).toBe('15 字符 · 3 词');
  });

  it('switched on after typing, counts what is typed; switched off, goes away', async () => {
    insert({ id: NOTE, content: 'old', create_time: 1, update_time: 1 });
    const view = await mount();
    expect(bar(view)).toBeNull();
    fireEvent.input(view.container.querySelector('textarea')!, { target: { value: 'typed  while hidden' } });
    await pass();
    await act(async () => settings().updateSettings({ showWordCount: true }));
    expect(bar(view)).toBe('19 字符 · 3 词');
    await act(async () => settings().updateSettings({ showWordCount: false }));
    expect(bar(view)).toBeNull();
  });

  it('counts the items of a checklist and the characters of their texts', async () => {
    settings().updateSettings({ showWordCount: true });
    insert({ id: NOTE, content: JSON.stringify([{ text: 'milk', done: true }, { text: 'eggs', done: false }]), mode: 'todo', create_time: 1, update_time: 1 });
    const view = await mount();
    expect(bar(view)).toBe('2 项 · 8 字符');
  });
});

describe('checklist and celebration', () => {
  const frames: FrameRequestCallback[] = [];
  const cancelled: number[] = [];
  const drawn: string[] = [];
  beforeEach(() => {
    frames.length = 0;
    cancelled.length = 0;
    drawn.length = 0;
    vi.stubGlobal('requestAnimationFrame', (cb: FrameRequestCallback) => frames.push(cb));
    vi.stubGlobal('cancelAnimationFrame', (handle: number) => cancelled.push(handle));
    const ctx = new Proxy({}, { get: (_t, name) => () => drawn.push(String(name)) });
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(ctx as unknown as CanvasRenderingContext2D);
  });
  afterEach(() => vi.unstubAllGlobals());

  async function checklist(items: { text: string; done: boolean }[]) {
    insert({ id: NOTE, content: JSON.stringify(items), mode: 'todo', create_time: 1, update_time: 1 });
    return mount();
  }

  it('ticking the last open item shows all done and starts the pieces; unticking stops them', async () => {
    const view = await checklist([{ text: 'milk', done: true }, { text: 'bread', done: false }]);
    expect(view.container.querySelector('.todo-progress-text')!.textContent).toBe('1/2');
    expect(frames).toHaveLength(0);
    fireEvent.click(view.container.querySelectorAll('.todo-checkbox')[1]);
    await pass();
    expect(view.container.querySelector('.todo-progress-text')!.textContent).toBe('全部完成！');
    expect(view.container.querySelector('.todo-progress-bar.all-done')).not.toBeNull();
    expect(frames).toHaveLength(1);
    // a frame draws the pieces and asks for the next one
    frames[0](0);
    const pieces = drawn.filter((call) => call === 'fillRect').length;
    expect(pieces).toBeGreaterThanOrEqual(60);
    expect(pieces).toBeLessThanOrEqual(99);
    expect(frames).toHaveLength(2);
    fireEvent.click(view.container.querySelectorAll('.todo-checkbox')[1]);
    await pass(300);
    expect(cancelled).toEqual([2]);
    expect(drawn.at(-1)).toBe('clearRect');
    expect(frames).toHaveLength(2);
    expect(row()?.content).toBe('[{"text":"milk","done":true},{"text":"bread","done":false}]');
  });

  it('a list that opens complete celebrates; with celebrations off there is no canvas until they are switched on', async () => {
    settings().updateSettings({ enableCelebration: false });
    const view = await checklist([{ text: 'a', done: true }]);
    expect(view.container.querySelector('canvas')).toBeNull();
    await act(async () => settings().updateSettings({ enableCelebration: true }));
    await pass();
    expect(view.container.querySelector('canvas')).not.toBeNull();
    expect(frames).toHaveLength(1);
  });

  it('an item just added is scrolled into view; ticking one scrolls nothing', async () => {
    const scrolled: Element[] = [];
    vi.spyOn(Element.prototype, 'scrollIntoView').mockImplementation(function (this: Element) {
      scrolled.push(this);
    });
    const view = await checklist([{ text: 'a', done: false }, { text: 'b', done: false }]);
    fireEvent.click(view.container.querySelectorAll('.todo-checkbox')[0]);
    await pass();
    expect(scrolled).toEqual([]);
    const input = view.container.querySelector<HTMLInputElement>('.todo-add-input')!;
    fireEvent.input(input, { target: { value: 'c' } });
    fireEvent.keyDown(input, { key: 'Enter' });
    await pass();
    const rows = view.container.querySelectorAll('.todo-item');
    expect(rows).toHaveLength(3);
    expect(scrolled).toEqual([rows[2]]);
  });

  it('adds trimmed text, ignores blank text, and focuses the field again 50 ms later', async () => {
    const view = await checklist([]);
    expect(view.container.querySelector('.todo-progress')).toBeNull();
    const input = view.container.querySelector<HTMLInputElement>('.todo-add-input')!;
    fireEvent.input(input, { target: { value: '   ' } });
    fireEvent.keyDown(input, { key: 'Enter' });
    await pass();
    expect(view.container.querySelectorAll('.todo-item')).toHaveLength(0);
    expect(input.value).toBe('   ');
    fireEvent.input(input, { target: { value: '  eggs ' } });
    fireEvent.click(view.container.querySelector('.todo-add-btn')!);
    await pass();
    expect(input.value).toBe('');
    (document.activeElement as HTMLElement | null)?.blur();
    await pass(50);
    expect(document.activeElement).toBe(input);
    await pass(300);
    expect(row()?.content).toBe('[{"text":"eggs","done":false}]');
  });
});

describe('export as text', () => {
  it('says why an export failed on the note window; a finished one says nothing', async () => {
    bridge.on('plugin:dialog|message', () => null);
    const view = await mount();
    bridge.on('export_note_to_file', () => null);
    await openMenu(view);
    fireEvent.click(entry(view, '导出为文本'));
    await pass();
    expect(commands('plugin:dialog|message')).toEqual([]);
    bridge.on('export_note_to_file', () => {
      throw 'No space left on device (os error 28)';
    });
    await openMenu(view);
    fireEvent.click(entry(view, '导出为文本'));
    await pass();
    expect(commands('plugin:dialog|message')).toEqual([
      { message: '导出失败：No space left on device (os error 28)。\n原有文件保持不变。', okButtonLabel: '确定' },
    ]);
  });
});

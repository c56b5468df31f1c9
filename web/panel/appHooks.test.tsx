// @vitest-environment happy-dom
import { act, cleanup, renderHook } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installMemoryStorage, type MemoryStorage } from '../test-support/memoryStorage';
import { loadPage, type Page } from '../test-support/page';
import { SqliteBridge } from '../test-support/sqliteBridge';
import type { NoteRecord } from '../shared/types';

let bridge: SqliteBridge;
let storage: MemoryStorage;
let page: Page;
let consoleLines: string[];

function note(id: number, fields: Partial<NoteRecord> = {}): NoteRecord {
  return {
    id, content: `note ${id}`, bg_color: '#fef08a', font_size: 14, font_color: '#333333', is_top: 0, is_locked: 0,
    is_delete: 0, pos_x: 10 * id, pos_y: 20 * id, width: 260, height: 220, mode: 'normal',
    create_time: 1000 + id, update_time: 2000 + id, font_family: 'Microsoft YaHei', ...fields,
  };
}

async function settle() {
  for (let i = 0; i < 5; i++) {
    await act(async () => {
      await bridge.settle();
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
  }
}

const tick = (ms: number) =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
const calls = (cmd: string) => bridge.calls.filter((call) => call.cmd === cmd);
const openIds = () => page.settings.useSettingsStore.getState().settings.openNoteIds;
const storeNotes = () => page.notes.useNoteStore.getState().notes;
/** A broadcast from another window. */
const broadcast = (event: string, payload: unknown) =>
  bridge.page('note-9').invoke('plugin:event|emit', { event, payload });

beforeEach(async () => {
  storage = installMemoryStorage();
  bridge = new SqliteBridge();
  bridge.on('create_note_window', () => null);
  consoleLines = [];
  const record = (...args: unknown[]) => consoleLines.push(args.map(String).join(' '));
  vi.spyOn(console, 'log').mockImplementation(record);
  vi.spyOn(console, 'error').mockImplementation(record);
  page = await loadPage(bridge);
  await page.db.setupSchema();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
  bridge.dispose();
  void storage;
});

describe('useDbRecovery', () => {
  it('tries an unusable database every 3 s while it fails, then reopens the windows that were open, once', async () => {
    const { useDbRecovery } = await import('./useDbRecovery');
    vi.useFakeTimers();
    storage.setItem('varu-notes-settings', JSON.stringify({ openNoteIds: [2, 7] }));
    const { useNoteStore } = page.notes;
    const failure = { file: '/x/notes.db', error: 'unable to open database file' };
    let usable = false;
    const loadNotes = vi.fn(async () => {
      if (usable) useNoteStore.setState({ dbInitialized: true, dbFailure: null, notes: [note(2), note(5)] });
      else useNoteStore.setState({ dbFailure: { ...failure } });
    });
    useNoteStore.setState({ loadNotes, loading: false, dbInitialized: false, dbFailure: failure, notes: [] });

    renderHook(() => useDbRecovery());
    await tick(2999);
    expect(loadNotes).not.toHaveBeenCalled();
    await tick(1);
    await tick(3000);
    await tick(3000);
    expect(loadNotes).toHaveBeenCalledTimes(3);
    expect(calls('create_note_window')).toEqual([]);

    usable = true;
    await tick(3000);
    await tick(100);
    await tick(100);
    expect(loadNotes).toHaveBeenCalledTimes(4);
    expect(calls('create_note_window').map((c) => c.args.noteId)).toEqual([2]);
    await tick(30_000);
    await tick(100);
    await tick(100);
    expect(loadNotes).toHaveBeenCalledTimes(4);
    expect(calls('create_note_window')).toHaveLength(1);
  });

  it('does nothing for a database that loaded', async () => {
    const { useDbRecovery } = await import('./useDbRecovery');
    vi.useFakeTimers();
    const loadNotes = vi.fn(async () => undefined);
    page.notes.useNoteStore.setState({ loadNotes, loading: false, dbInitialized: true, dbFailure: null, notes: [] });
    renderHook(() => useDbRecovery());
    await tick(10_000);
    expect(loadNotes).not.toHaveBeenCalled();
    expect(calls('create_note_window')).toEqual([]);
  });
});

describe('useAppInit', () => {
  it('reloads after 1, 2 and 3 s, each only after a watched value changed, then prints the stop line', async () => {
    const { useAppInit } = await import('./useAppInit');
    vi.useFakeTimers();
    const loadNotes = vi.fn(async () => undefined);
    const { useNoteStore } = page.notes;
    useNoteStore.setState({ loadNotes, loading: false, dbInitialized: true, notes: [] });
    const fallbackLines = () => consoleLines.filter((line) => line.startsWith('[useAppInit]'));

    renderHook(() => useAppInit());
    expect(fallbackLines()).toEqual(['[useAppInit] 兜底重试 #1，延迟 1000ms']);
    await tick(999);
    expect(loadNotes).not.toHaveBeenCalled();
    await tick(1);
    expect(loadNotes).toHaveBeenCalledTimes(1);
    // a reload that changes nothing schedules nothing
    await tick(10_000);
    expect(loadNotes).toHaveBeenCalledTimes(1);

    // notes arrive (nothing to do), then the list is empty again: the second reload, after 2 s
    act(() => useNoteStore.setState({ notes: [note(1)] }));
    act(() => useNoteStore.setState({ notes: [] }));
    expect(fallbackLines()).toHaveLength(2);
    expect(fallbackLines()[1]).toBe('[useAppInit] 兜底重试 #2，延迟 2000ms');
    await tick(2000);
    expect(loadNotes).toHaveBeenCalledTimes(2);

    // the third is cancelled by a change before it fires
    act(() => useNoteStore.setState({ dbInitialized: false }));
    expect(fallbackLines()[2]).toBe('[useAppInit] 兜底重试 #3，延迟 3000ms');
    act(() => useNoteStore.setState({ loading: true }));
    await tick(5000);
    expect(loadNotes).toHaveBeenCalledTimes(2);

    act(() => useNoteStore.setState({ loading: false }));
    expect(fallbackLines()[3]).toBe('[useAppInit] 已达最大重试次数(3)，停止重试');
    await tick(5000);
    expect(loadNotes).toHaveBeenCalledTimes(2);
  });

  it('does nothing while loading or while notes are listed', async () => {
    const { useAppInit } = await import('./useAppInit');
    page.notes.useNoteStore.setState({ loading: true, dbInitialized: false, notes: [] });
    renderHook(() => useAppInit());
    page.notes.useNoteStore.setState({ loading: false, dbInitialized: true, notes: [note(1)] });
    await settle();
    expect(consoleLines.filter((line) => line.startsWith('[useAppInit]'))).toEqual([]);
  });
});

describe('useCrossWindowSync', () => {
  beforeEach(async () => {
    const { useCrossWindowSync } = await import('./useCrossWindowSync');
    page.notes.useNoteStore.setState({ notes: [note(1), note(2), note(3)], loading: false, dbInitialized: true });
    page.settings.useSettingsStore.getState().updateSettings({ openNoteIds: [1, 2, 3] });
    renderHook(() => useCrossWindowSync());
    await settle();
  });

  it('merges a note-updated patch in place; an id without a live row changes nothing', async () => {
    await broadcast('note-updated', { id: 2, patch: { content: 'typed', update_time: 9999 } });
    await broadcast('note-updated', { id: 77, patch: { content: 'x', update_time: 1 } });
    await settle();
    expect(storeNotes().map((n) => [n.id, n.content, n.update_time])).toEqual([
      [1, 'note 1', 2001], [2, 'typed', 9999], [3, 'note 3', 2003],
    ]);
  });

  describe('a note another page made', () => {
    function insertRow(id: number, fields: string) {
      const db = bridge.open();
      db.prepare(`INSERT INTO notes (id, content, is_top, is_delete, pos_x, pos_y, width, height, create_time, update_time)
        VALUES (${id}, ${fields})`).run();
      db.close();
    }

    it('is listed from its row at its first broadcast, once, with what later broadcasts say', async () => {
      insertRow(8, "'', 0, 0, 5, 6, 260, 220, 5000, 5000");
      await broadcast('note-updated', { id: 8, patch: { update_time: 5000 } });
      await broadcast('note-updated', { id: 8, patch: { content: 'cloned', update_time: 5001 } });
      await settle();
      expect(storeNotes().map((n) => [n.id, n.content])).toEqual([[8, 'cloned'], [1, 'note 1'], [2, 'note 2'], [3, 'note 3']]);
      await broadcast('note-updated', { id: 8, patch: { content: 'typed', update_time: 5002 } });
      await settle();
      expect(storeNotes().filter((n) => n.id === 8).map((n) => n.content)).toEqual(['typed']);
    });

    it('goes after the pinned notes in the order of a load', async () => {
      page.notes.useNoteStore.setState({ notes: [note(1, { is_top: 1, update_time: 100 }), note(2, { update_time: 9000 }), note(3, { update_time: 10 })] });
      insertRow(8, "'', 0, 0, 5, 6, 260, 220, 5000, 5000");
      await broadcast('note-updated', { id: 8, patch: { update_time: 5000 } });
      await settle();
      expect(storeNotes().map((n) => n.id)).toEqual([1, 2, 8, 3]);
    });

    it('in the trash, or trashed while its row is read, is not listed', async () => {
      insertRow(8, "'', 0, 1, 5, 6, 260, 220, 5000, 5000");
      insertRow(9, "'', 0, 0, 5, 6, 260, 220, 5000, 5000");
      await broadcast('note-updated', { id: 8, patch: { update_time: 5000 } });
      const reply = broadcast('note-updated', { id: 9, patch: { update_time: 5000 } });
      await broadcast('note-deleted', { id: 9 });
      await reply;
      await settle();
      expect(storeNotes().map((n) => n.id)).toEqual([1, 2, 3]);
    });
  });

  it('drops a deleted note from the list and from the open-note list; a closed window leaves the list', async () => {
    await broadcast('note-deleted', { id: 2 });
    await broadcast('note-window-closed', 3);
    await settle();
    expect(storeNotes().map((n) => n.id)).toEqual([1, 3]);
    expect(openIds()).toEqual([1]);
  });

  it('reopens a restored note\'s window and adds it to the open-note list', async () => {
    const db = bridge.open();
    db.prepare(`INSERT INTO notes (id, content, bg_color, is_top, is_delete, pos_x, pos_y, width, height, create_time, update_time)
      VALUES (8, 'back', '#93c5fd', 1, 0, 5, 6, 300, 240, 1, 2)`).run();
    db.close();
    await broadcast('note-restored', { id: 8 });
    await settle();
    expect(calls('create_note_window').map((c) => c.args)).toEqual([
      { noteId: 8, x: 5, y: 6, w: 300, h: 240, bgColor: '#93c5fd', isTop: true },
    ]);
    expect(openIds()).toEqual([1, 2, 3, 8]);
  });

  it('opens nothing for a restored note that cannot be found', async () => {
    await broadcast('note-restored', { id: 404 });
    await settle();
    expect(calls('create_note_window')).toEqual([]);
  });
});

describe('useNewNote', () => {
  beforeEach(async () => {
    const { useNewNote } = await import('./useNewNote');
    page.notes.useNoteStore.setState({ notes: [], loading: false, dbInitialized: true });
    renderHook(() => useNewNote());
    await settle();
  });

  it.each([
    ['the tray\'s "new-note" (payload null)', () => broadcast('new-note', null)],
    ['a note window\'s "new-note" with a hint', () => broadcast('new-note', { pos_x: 300, pos_y: 200 })],
    ['the page event "new-note-request"', () => window.dispatchEvent(new Event('new-note-request'))],
  ])('%s adds one note, opens its window and lists it as open', async (_what, send) => {
    await send();
    await settle();
    const rows = bridge.open().prepare('SELECT id, pos_x, pos_y FROM notes').all() as { id: number }[];
    expect(rows).toHaveLength(1);
    expect(calls('create_note_window').map((c) => c.args.noteId)).toEqual([rows[0].id]);
    expect(openIds()).toEqual([rows[0].id]);
  });

  it('keeps a note whose window failed to open out of the open-note list', async () => {
    bridge.on('create_note_window', () => {
      throw new Error('refused');
    });
    await broadcast('new-note', null);
    await settle();
    expect(storeNotes()).toHaveLength(1);
    expect(openIds()).toEqual([]);
    expect(consoleLines).toContain('创建新便签窗口失败: refused');
  });

  it('says the database cannot be used when a new note cannot be added to it', async () => {
    bridge.on('plugin:dialog|message', () => null);
    bridge.on('plugin:sql|execute', () => { throw new Error('file is not a database'); });
    page.notes.useNoteStore.setState({ dbInitialized: false, dbFailure: { file: '/x/notes.db', error: 'file is not a database' } });
    window.dispatchEvent(new Event('new-note-request'));
    await settle();
    expect(calls('plugin:dialog|message').map((c) => c.args.message)).toEqual([
      '无法使用便签数据库 /x/notes.db：文件已损坏或不是便签数据库。\n文件未做任何改动。',
    ]);
    expect(calls('create_note_window')).toEqual([]);
  });

  it('sends the panel to the tray when a resize finds it minimised', async () => {
    let minimized = false;
    bridge.on('plugin:window|is_minimized', () => minimized);
    bridge.on('minimize_to_tray', () => null);
    const resized = () => bridge.page('host').invoke('plugin:event|emit_to', { target: 'main', event: 'window-resized', payload: { width: 1, height: 1 } });
    await resized();
    await settle();
    expect(calls('minimize_to_tray')).toEqual([]);
    minimized = true;
    await resized();
    await settle();
    expect(calls('minimize_to_tray')).toHaveLength(1);
  });
});

describe('useSaveFailureNotice', () => {
  const shown = () => calls('plugin:dialog|message').map((c) => c.args.message);
  const locked = '便签保存失败：数据库被其他程序占用。\n文字保留在便签窗口中，将自动重试保存。';
  const full = '便签保存失败：磁盘空间已满。\n文字保留在便签窗口中，将自动重试保存。';

  async function mount(focused: boolean) {
    bridge.on('plugin:dialog|message', () => null);
    const hasFocus = vi.spyOn(document, 'hasFocus').mockReturnValue(focused);
    const { useSaveFailureNotice } = await import('./useSaveFailureNotice');
    const hook = renderHook(() => useSaveFailureNotice());
    await settle();
    return { hasFocus, hook };
  }

  it('shows the message at once, with its cause, while the panel has the focus', async () => {
    await mount(true);
    await broadcast('note-save-failed', { id: 9, error: 'database is locked' });
    await settle();
    expect(shown()).toEqual([locked]);
  });

  it('keeps the message from a panel without the focus until the panel has it again, and shows only the latest', async () => {
    const { hasFocus } = await mount(false);
    await broadcast('note-save-failed', { id: 9, error: 'database is locked' });
    await broadcast('note-save-failed', { id: 4, error: 'database or disk is full' });
    await settle();
    window.dispatchEvent(new Event('focus'));  // a focus the page reports before its window has it
    await settle();
    expect(shown()).toEqual([]);

    hasFocus.mockReturnValue(true);
    window.dispatchEvent(new Event('focus'));
    await settle();
    window.dispatchEvent(new Event('focus'));
    await settle();
    expect(shown()).toEqual([full]);
  });

  it('drops the waiting message once every note that failed has written since, and only then', async () => {
    const { hasFocus } = await mount(false);
    await broadcast('note-save-failed', { id: 9, error: 'database is locked' });
    await broadcast('note-save-failed', { id: 4, error: 'database is locked' });
    await broadcast('note-save-recovered', { id: 9 });
    await settle();
    hasFocus.mockReturnValue(true);
    window.dispatchEvent(new Event('focus'));
    await settle();
    expect(shown()).toEqual([locked]);  // note 4 still fails

    hasFocus.mockReturnValue(false);
    window.dispatchEvent(new Event('blur'));
    await broadcast('note-save-failed', { id: 9, error: 'database or disk is full' });
    await broadcast('note-save-recovered', { id: 4 });
    await broadcast('note-save-recovered', { id: 9 });
    await settle();
    hasFocus.mockReturnValue(true);
    window.dispatchEvent(new Event('focus'));
    await settle();
    expect(shown()).toEqual([locked]);
  });

  it('says nothing more once the panel has gone', async () => {
    const { hasFocus, hook } = await mount(false);
    await broadcast('note-save-failed', { id: 9, error: 'database is locked' });
    await settle();
    hook.unmount();
    hasFocus.mockReturnValue(true);
    window.dispatchEvent(new Event('focus'));
    await settle();
    expect(shown()).toEqual([]);
  });
});

describe('focusNote', () => {
  it('shows and focuses an existing window, or opens one and lists it', async () => {
    const { focusNote } = await import('./useFocusNote');
    page.notes.useNoteStore.setState({ notes: [note(1), note(2)] });
    bridge.on('plugin:window|get_all_windows', () => ['main', 'note-1']);
    await focusNote(1);
    expect(bridge.calls.map((c) => c.cmd).filter((cmd) => cmd.startsWith('plugin:window|s'))).toEqual([
      'plugin:window|show', 'plugin:window|set_focus',
    ]);
    expect(openIds()).toEqual([]);
    await focusNote(2);
    expect(calls('create_note_window').map((c) => c.args.noteId)).toEqual([2]);
    expect(openIds()).toEqual([2]);
    await focusNote(3);
    expect(calls('create_note_window')).toHaveLength(1);
  });
});

describe('useDarkMode', () => {
  it('puts the chosen mode on the page and on what the host draws; no choice gives both back to the desktop', async () => {
    bridge.on('plugin:app|set_app_theme', () => null);
    const { useDarkMode } = await import('./useDarkMode');
    const { updateSettings } = page.settings.useSettingsStore.getState();
    renderHook(() => useDarkMode());
    await settle();
    for (const darkMode of [true, false, null, true]) {
      act(() => updateSettings({ darkMode }));
      await settle();
      expect(document.documentElement.classList.contains('dark'), String(darkMode)).toBe(darkMode === true);
    }
    expect(calls('plugin:app|set_app_theme').map((call) => call.args.theme)).toEqual([null, 'dark', 'light', null, 'dark']);
  });
});

// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installMemoryStorage } from '../test-support/memoryStorage';
import { loadPage, type Page } from '../test-support/page';
import { SqliteBridge } from '../test-support/sqliteBridge';
import type { NoteRecord } from '../shared/types';

let bridge: SqliteBridge;
let page: Page;

function note(id: number, fields: Partial<NoteRecord> = {}): NoteRecord {
  return {
    id, content: `note ${id}`, bg_color: '#fef08a', font_size: 14, font_color: '#333333', is_top: 0, is_locked: 0,
    is_delete: 0, pos_x: 0, pos_y: 0, width: 260, height: 220, mode: 'normal',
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

function seed(notes: NoteRecord[]) {
  const db = bridge.open();
  const insert = db.prepare(`INSERT INTO notes (id, content, bg_color, is_top, is_delete, mode, create_time, update_time)
    VALUES (@id, @content, @bg_color, @is_top, @is_delete, @mode, @create_time, @update_time)`);
  for (const n of notes) insert.run(n);
  db.close();
}

const dbRows = () => bridge.open().prepare('SELECT id, content, bg_color, is_top, is_delete FROM notes ORDER BY id').all() as NoteRecord[];

async function mountList(notes: NoteRecord[], props: Partial<{ search: string; onFocusNote: (id: number) => void }> = {}) {
  seed(notes);
  page.notes.useNoteStore.setState({ notes, loading: false, dbInitialized: true });
  const { NoteList } = await import('./NoteList');
  function Live() {
    const listed = page.notes.useNoteStore((state) => state.notes);
    return <NoteList notes={listed} search={props.search ?? ''} sortKey="update_time" sortDir="desc"
      placeholder="empty!" loading={false} onFocusNote={props.onFocusNote ?? (() => undefined)} />;
  }
  return render(<Live />);
}

beforeEach(async () => {
  installMemoryStorage();
  bridge = new SqliteBridge();
  bridge.on('close_note_window', () => null);
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
  page = await loadPage(bridge);
  await page.db.setupSchema();
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  bridge.dispose();
});

const q = (css: string) => document.querySelector(css) as HTMLElement | null;
const qa = (css: string) => Array.from(document.querySelectorAll(css)) as HTMLElement[];

describe('the item menu', () => {
  it('opens at the pointer; its colour entry swaps the menu for the colour panel, which recolours the note', async () => {
    await mountList([note(1), note(2)]);
    fireEvent.contextMenu(qa('.note-item')[1], { clientX: 30, clientY: 40 });
    expect(q('.panel-context-menu')).not.toBeNull();
    fireEvent.click(qa('.panel-context-menu .context-menu-item')[1]);
    await settle();
    expect(q('.panel-context-menu')).toBeNull();
    const panel = q('.panel-color-picker');
    expect(panel).not.toBeNull();
    expect(panel!.style.left).toBe('30px');
    expect(panel!.style.top).toBe('40px');
    expect(qa('.panel-color-picker .color-dot.active')).toHaveLength(1);
    fireEvent.click(qa('.panel-color-picker .color-dot')[1]);
    await settle();
    expect(dbRows().find((r) => r.id === 1)!.bg_color).toBe('#fda4af');
    expect(q('.panel-color-picker')).toBeNull();
  });

  it('keeps the colour panels inside a narrow window', async () => {
    await mountList([note(1)]);
    const width = window.innerWidth;
    fireEvent.contextMenu(q('.note-item')!, { clientX: width - 170, clientY: 40 });
    expect(q('.panel-context-menu')!.style.left).toBe(`${width - 170}px`);
    fireEvent.click(qa('.panel-context-menu .context-menu-item')[1]);
    await settle();
    expect(q('.panel-color-picker')!.style.left).toBe(`${width - 324}px`);
  });

  it('closes on a click elsewhere on the page, not on a click inside it', async () => {
    await mountList([note(1)]);
    fireEvent.contextMenu(q('.note-item')!, { clientX: 5, clientY: 5 });
    fireEvent.click(q('.panel-context-menu')!);
    await settle();
    expect(q('.panel-context-menu')).not.toBeNull();
    fireEvent.click(document.body);
    await settle();
    expect(q('.panel-context-menu')).toBeNull();
  });

  it('pins the note it was opened on', async () => {
    await mountList([note(1), note(2)]);
    fireEvent.contextMenu(qa('.note-item')[1], { clientX: 5, clientY: 5 });
    fireEvent.click(qa('.panel-context-menu .context-menu-item')[0]);
    await settle();
    expect(dbRows().map((r) => r.is_top)).toEqual([1, 0]);
    expect(q('.panel-context-menu')).toBeNull();
  });
});

describe('rows and selection', () => {
  it('marks search matches in the preview only, and shows the placeholder for blank notes', async () => {
    const long = `${'x'.repeat(70)}needle`;
    await mountList([note(1, { content: 'a needle here' }), note(2, { content: long }), note(3, { content: '  ', update_time: 1 })], { search: 'needle' });
    expect(qa('.search-highlight').map((m) => m.textContent)).toEqual(['needle']);
    expect(qa('.note-item')).toHaveLength(2);
  });

  it('a row click opens the note, or toggles it while something is selected', async () => {
    const focus = vi.fn();
    await mountList([note(1), note(2)], { onFocusNote: focus });
    fireEvent.click(qa('.note-item')[0]);
    expect(focus).toHaveBeenCalledWith(2);
    fireEvent.click(qa('.note-item-check')[1]);
    await settle();
    expect(focus).toHaveBeenCalledTimes(1);
    expect(qa('.note-item.selected')).toHaveLength(1);
    fireEvent.click(qa('.note-item')[0]);
    await settle();
    expect(focus).toHaveBeenCalledTimes(1);
    expect(qa('.note-item.selected')).toHaveLength(2);
  });

  it('Enter on a row does what its click does; Enter on its check box or delete button does not open it', async () => {
    const focus = vi.fn();
    bridge.on('plugin:dialog|confirm', () => false);
    await mountList([note(1), note(2)], { onFocusNote: focus });
    const [row] = qa('.note-item');
    fireEvent.keyDown(row.querySelector('.note-item-check')!, { key: 'Enter' });
    fireEvent.keyDown(row.querySelector('.note-item-del')!, { key: 'Enter' });
    fireEvent.keyDown(row, { key: ' ' });
    expect(focus).not.toHaveBeenCalled();
    fireEvent.keyDown(row, { key: 'Enter' });
    expect(focus).toHaveBeenCalledWith(2);

    fireEvent.click(qa('.note-item-check')[1]);
    await settle();
    fireEvent.keyDown(qa('.note-item')[0], { key: 'Enter' });
    await settle();
    expect(focus).toHaveBeenCalledTimes(1);
    expect(qa('.note-item.selected')).toHaveLength(2);
  });

  it('batch delete asks once with the count; Cancel keeps everything, OK trashes and closes in selection order', async () => {
    await mountList([note(1), note(2), note(3)]);
    let answer = false;
    bridge.on('plugin:dialog|confirm', () => answer);
    fireEvent.click(q('.batch-bar-empty button')!);
    await settle();
    fireEvent.click(q('.batch-del')!);
    await settle();
    expect(bridge.calls.filter((c) => c.cmd === 'plugin:dialog|confirm').map((c) => c.args)).toEqual([{
      message: page.i18n.translate('list.batchDeleteConfirm', { count: 3 }),
      okButtonLabel: page.i18n.translate('dialog.ok'), cancelButtonLabel: page.i18n.translate('dialog.cancel'),
    }]);
    expect(dbRows().map((r) => r.is_delete)).toEqual([0, 0, 0]);
    expect(qa('.note-item.selected')).toHaveLength(3);

    answer = true;
    fireEvent.click(q('.batch-del')!);
    await settle();
    expect(dbRows().map((r) => r.is_delete)).toEqual([1, 1, 1]);
    expect(bridge.calls.filter((c) => c.cmd === 'close_note_window').map((c) => c.args.noteId)).toEqual([3, 2, 1]);
    expect(q('.batch-bar')).toBeNull();
  });

  it('the batch colour panel marks no colour and stays open after the cancel button', async () => {
    await mountList([note(1), note(2)]);
    fireEvent.click(qa('.note-item-check')[0]);
    await settle();
    fireEvent.click(qa('.batch-actions button')[2]);
    await settle();
    expect(q('.panel-color-picker')).not.toBeNull();
    expect(qa('.panel-color-picker .color-dot.active')).toHaveLength(0);
    fireEvent.click(qa('.batch-actions button')[4]);
    fireEvent.click(document.body);
    await settle();
    expect(q('.panel-color-picker')).not.toBeNull();
  });
});

describe('a long list', () => {
  it('renders only the rows near the view, while select-all and the counts take every displayed note', async () => {
    const many = Array.from({ length: 400 }, (_, i) => note(i + 1));
    await mountList(many);
    const rendered = qa('.note-item').length;
    expect(rendered).toBeGreaterThan(0);
    expect(rendered).toBeLessThan(100);
    expect(qa('.note-items-space')).toHaveLength(1);
    fireEvent.click(q('.batch-bar-empty button')!);
    await settle();
    expect(q('.batch-count')!.textContent).toBe(page.i18n.translate('list.selected', { count: 400 }));
  });
});

describe('a database that cannot be used', () => {
  it('shows its file and cause in place of the empty list, in the chosen language', async () => {
    const view = await mountList([]);
    expect(q('.empty-state-title')?.textContent).toBe('还没有便签');
    await act(() => {
      page.notes.useNoteStore.setState({
        dbInitialized: false,
        dbFailure: { file: '/home/u/.config/com.divaverir.varunotes/notes.db', error: 'file is not a database' },
      });
    });
    expect(q('.db-failure .empty-state-title')?.textContent).toBe('无法使用便签数据库');
    expect(q('.db-failure .empty-state-text')?.textContent).toBe(
      '文件：/home/u/.config/com.divaverir.varunotes/notes.db\n原因：文件已损坏或不是便签数据库。文件未做任何改动。',
    );
    expect(q('.empty-state-btn')).toBeNull();
    await act(() => page.settings.useSettingsStore.getState().updateSettings({ language: 'en' }));
    expect(q('.db-failure .empty-state-text')?.textContent).toBe(
      'File: /home/u/.config/com.divaverir.varunotes/notes.db\nCause: the file is damaged or not a notes database. The file has not been changed.',
    );
    view.unmount();
  });
});

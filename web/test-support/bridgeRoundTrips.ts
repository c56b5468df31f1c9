// A few round trips of the shared stores through a SQL bridge. Vitest runs
// them against the double; the end-to-end suite runs the same module inside
// the real program. Both compare with EXPECTED_ROUND_TRIPS, so the double
// cannot drift from the host's bridge.
import { sql } from '../shared/db';
import { useNoteStore } from '../shared/noteStore';

export async function runRoundTrips(): Promise<Record<string, unknown>> {
  const store = useNoteStore.getState();
  await store.loadNotes();
  const columns = (await sql<{ name: string }>('PRAGMA table_info(notes)')).map((c) => c.name);
  const added = await store.addNote();
  if (!added) throw new Error('addNote gave nothing');
  await store.updateNote(added.id, { content: 'it\'s "quoted" ? text', pos_x: 100, width: 250.5, is_top: 1 });
  const [row] = await sql<Record<string, unknown>>(
    'SELECT content, pos_x, width, is_top, typeof(pos_x) AS pos_x_type, typeof(is_top) AS is_top_type, font_family FROM notes WHERE id = ?',
    [added.id],
  );
  const failure = await sql('SELECT * FROM no_such_table').then(
    () => 'no failure',
    (e: unknown) => (typeof e === 'string' ? e : e instanceof Error ? e.message : String(e)),
  );
  const bound = await sql<Record<string, unknown>>('SELECT ? AS t, ? AS f, ? AS n, ? AS s', [true, 1.25, null, 'x']);
  await store.deleteNote(added.id);
  const live = await sql<{ n: number }>('SELECT count(*) AS n FROM notes WHERE is_delete = 0');
  return {
    dbInitialized: useNoteStore.getState().dbInitialized,
    columns,
    addedDefaults: {
      bg_color: added.bg_color,
      font_size: added.font_size,
      font_family: added.font_family,
      width: added.width,
      mode: added.mode,
      is_top: added.is_top,
    },
    row,
    failure: failure.includes('no such table') ? 'no such table' : failure,
    bound: bound[0],
    liveAfterDelete: live[0].n,
  };
}

export const EXPECTED_ROUND_TRIPS = {
  dbInitialized: true,
  columns: ['id', 'content', 'bg_color', 'font_size', 'font_color', 'is_top', 'is_locked', 'is_delete', 'pos_x', 'pos_y',
    'width', 'height', 'mode', 'create_time', 'update_time', 'font_family'],
  addedDefaults: { bg_color: '#fef08a', font_size: 14, font_family: 'Microsoft YaHei', width: 260, mode: 'normal', is_top: 0 },
  row: {
    content: 'it\'s "quoted" ? text',
    pos_x: 100,
    width: 250.5,
    is_top: 1,
    pos_x_type: 'real',
    is_top_type: 'integer',
    font_family: 'Microsoft YaHei',
  },
  failure: 'no such table',
  bound: { t: 'true', f: 1.25, n: null, s: 'x' },
  liveAfterDelete: 0,
};

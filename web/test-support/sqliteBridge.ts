// A double of the native host's command channel for page tests. It answers
// the SQL bridge with real SQLite (better-sqlite3) under the host's binding
// rules, runs the event bus between any number of simulated pages, records
// debug_log lines and broadcasts, answers the current monitor, and scripts the
// file commands. Unscripted window operations answer null.
import BetterSqlite3 from 'better-sqlite3';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Ipc, Monitor } from '../shared/host';

type SqliteDb = BetterSqlite3.Database;
type Handler = (args: Record<string, unknown>, page: PageChannel) => unknown;

export interface SqliteBridgeOptions {
  /** Database file; ':memory:' keeps one in-memory database for every handle. Default: a fresh temp file. */
  file?: string;
  /** Answer of plugin:window|current_monitor. */
  monitor?: Monitor | null;
}

export interface RecordedCall {
  page: string;
  cmd: string;
  args: Record<string, unknown>;
}

export interface Broadcast {
  event: string;
  payload: unknown;
  from: string;
}

interface Listener {
  id: number;
  event: string;
  page: PageChannel;
  callback: number;
  target: string | null;
}

/** A monitor of the given physical size and scale, at the desktop origin. */
export function monitorOf(width: number, height: number, scaleFactor: number): Monitor {
  return {
    name: 'test-monitor',
    scaleFactor,
    position: { x: 0, y: 0 },
    size: { width, height },
    workArea: { position: { x: 0, y: 0 }, size: { width, height } },
  };
}

// Arguments and answers cross the real channel as JSON: undefined list
// members arrive as null, objects are copies.
function overJson<T>(value: T): T {
  return value === undefined ? (null as T) : (JSON.parse(JSON.stringify(value)) as T);
}

function errorText(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

/** The host binds numbers as doubles, strings as text, null as NULL, the rest as JSON text. */
function bindable(value: unknown): unknown {
  if (value === null || value === undefined) return null;
  if (typeof value === 'number' || typeof value === 'string') return value;
  return JSON.stringify(value);
}

const CLOSED = 'the database is closed';

/** One simulated page: the Ipc it installs and the callbacks it registered. */
export class PageChannel implements Ipc {
  private readonly callbacks = new Map<number, (data: unknown) => void>();
  private nextCallback = 1;

  constructor(readonly label: string, private readonly bridge: SqliteBridge) {}

  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown> {
    return this.bridge.dispatch(this, cmd, overJson(args ?? {}));
  }

  registerCallback(fn: (data: unknown) => void): number {
    const id = this.nextCallback++;
    this.callbacks.set(id, fn);
    return id;
  }

  unregisterCallback(id: number): void {
    this.callbacks.delete(id);
  }

  /** Calls a registered callback as the host's event delivery does. */
  deliver(id: number, data: unknown): void {
    this.callbacks.get(id)?.(data);
  }
}

export class SqliteBridge {
  readonly file: string;
  /** Every command in the order it arrived. */
  readonly calls: RecordedCall[] = [];
  /** Messages of debug_log. */
  readonly debugLines: string[] = [];
  /** plugin:event|emit and emit_to, in order. */
  readonly broadcasts: Broadcast[] = [];
  /** notesJson of every export_all_notes. */
  readonly exportedBackups: string[] = [];
  /** Arguments of every export_note_to_file. */
  readonly exportedNotes: { noteId: number; content: string }[] = [];

  /** Answer of current_monitor; an Error makes the request fail. */
  monitor: Monitor | null | Error;
  /** Texts import_notes answers, first one first; the empty text (a cancel) once they run out. */
  importAnswers: (string | Error)[] = [];

  private readonly handlers = new Map<string, Handler>();
  private readonly connections = new Map<string, SqliteDb>();
  private readonly listeners: Listener[] = [];
  private readonly pending = new Set<Promise<void>>();
  private readonly tempDir: string | null;
  private sharedMemory: SqliteDb | null = null;
  private nextHandle = 1;
  private nextListener = 1;
  private defaultPage: PageChannel | null = null;

  constructor(options: SqliteBridgeOptions = {}) {
    if (options.file) {
      this.file = options.file;
      this.tempDir = null;
    } else {
      this.tempDir = mkdtempSync(join(tmpdir(), 'varu-bridge-'));
      this.file = join(this.tempDir, 'notes.db');
    }
    this.monitor = options.monitor === undefined ? null : options.monitor;
  }

  /** A page with its own callbacks; broadcasts reach every page's listeners. */
  page(label = 'main'): PageChannel {
    return new PageChannel(label, this);
  }

  /** The page "main", made on first use. */
  get ipc(): PageChannel {
    this.defaultPage ??= this.page('main');
    return this.defaultPage;
  }

  /** Scripts a command's answer; a thrown error becomes its error text. */
  on(cmd: string, handler: Handler): this {
    this.handlers.set(cmd, handler);
    return this;
  }

  /** A connection of the test's own, for fixtures and checks. */
  open(): SqliteDb {
    if (this.file === ':memory:') {
      this.sharedMemory ??= new BetterSqlite3(':memory:');
      return this.sharedMemory;
    }
    const db = new BetterSqlite3(this.file);
    db.defaultSafeIntegers(false);
    return db;
  }

  /** Handles the pages hold open. */
  get openHandles(): string[] {
    return [...this.connections.keys()];
  }

  /** Forgets what was recorded so far (after a fixture's set-up, say). */
  clearRecords(): void {
    this.calls.length = 0;
    this.debugLines.length = 0;
    this.broadcasts.length = 0;
    this.exportedBackups.length = 0;
    this.exportedNotes.length = 0;
  }

  /** Waits until every command and event delivery started so far has run, and what they started. */
  async settle(): Promise<void> {
    while (this.pending.size > 0) await Promise.all([...this.pending]);
  }

  dispose(): void {
    for (const db of this.connections.values()) if (db !== this.sharedMemory) db.close();
    this.connections.clear();
    this.sharedMemory?.close();
    this.sharedMemory = null;
    if (this.tempDir) rmSync(this.tempDir, { recursive: true, force: true });
  }

  dispatch(page: PageChannel, cmd: string, args: Record<string, unknown>): Promise<unknown> {
    this.calls.push({ page: page.label, cmd, args });
    // Answers never arrive synchronously; errors arrive as their text.
    const answer = Promise.resolve().then(() => {
      try {
        return overJson(this.answer(page, cmd, args));
      } catch (e) {
        throw errorText(e);
      }
    });
    this.track(answer);
    return answer;
  }

  private track(work: Promise<unknown>): void {
    const settled = work.then(() => undefined, () => undefined);
    this.pending.add(settled);
    void settled.then(() => this.pending.delete(settled));
  }

  private answer(page: PageChannel, cmd: string, args: Record<string, unknown>): unknown {
    const scripted = this.handlers.get(cmd);
    if (scripted) return scripted(args, page);
    switch (cmd) {
      case 'plugin:sql|load':
        return this.load(String(args.db));
      case 'plugin:sql|select':
        return this.select(String(args.db), String(args.query), args.values);
      case 'plugin:sql|execute':
        if (args.batch !== undefined) return this.batch(String(args.db), args.batch);
        return this.execute(String(args.db), String(args.query), args.values);
      case 'plugin:sql|close':
        return this.close(String(args.db));
      case 'plugin:event|listen':
        return this.listen(page, args);
      case 'plugin:event|unlisten':
        this.unlisten(page, Number(args.eventId));
        return null;
      case 'plugin:event|emit':
        this.deliver(page, String(args.event), args.payload ?? null, null);
        return null;
      case 'plugin:event|emit_to':
        this.deliver(page, String(args.event), args.payload ?? null, String(args.target));
        return null;
      case 'plugin:window|current_monitor':
        if (this.monitor instanceof Error) throw this.monitor;
        return this.monitor;
      case 'debug_log':
        this.debugLines.push(String(args.message));
        return null;
      case 'export_all_notes':
        this.exportedBackups.push(String(args.notesJson));
        return null;
      case 'export_note_to_file':
        this.exportedNotes.push({ noteId: Number(args.noteId), content: String(args.content) });
        return null;
      case 'import_notes': {
        const next = this.importAnswers.shift() ?? '';
        if (next instanceof Error) throw next;
        return next;
      }
      default:
        if (cmd.startsWith('plugin:window|')) return null;
        throw new Error(`Command ${cmd} not found`);
    }
  }

  // ---------------------------------------------------------------- SQL

  private load(url: string): string {
    if (!url.startsWith('sqlite:')) throw new Error(`invalid database url: ${url}`);
    const handle = `${url}#${this.nextHandle++}`;
    this.connections.set(handle, this.open());
    return handle;
  }

  private connection(handle: string): SqliteDb {
    const db = this.connections.get(handle);
    if (!db) throw new Error(CLOSED);
    return db;
  }

  private close(handle: string): boolean {
    const db = this.connection(handle);
    this.connections.delete(handle);
    if (db !== this.sharedMemory) db.close();
    return true;
  }

  /**
   * Prepares and binds like the host: values past the statement's last mark
   * are ignored, missing ones bind NULL.
   */
  private run<T>(db: SqliteDb, query: string, values: unknown, step: (statement: BetterSqlite3.Statement, bound: unknown[]) => T): T {
    const statement = db.prepare(query);
    const bound = (Array.isArray(values) ? values : []).map(bindable);
    // better-sqlite3 takes numbered marks (?1, ?2) as names of an object's keys.
    const numbered = [...query.matchAll(/\?(\d+)/g)].map((mark) => Number(mark[1]));
    if (numbered.length > 0) {
      const byNumber = Object.fromEntries(Array.from({ length: Math.max(...numbered) }, (_, i) => [i + 1, bound[i] ?? null]));
      return step(statement, [byNumber]);
    }
    for (;;) {
      try {
        return step(statement, bound);
      } catch (e) {
        if (!(e instanceof RangeError)) throw e;
        if (/too few/i.test(e.message)) bound.push(null);
        else if (/too many/i.test(e.message) && bound.length > 0) bound.pop();
        else throw e;
      }
    }
  }

  private select(handle: string, query: string, values: unknown): unknown[] {
    const db = this.connection(handle);
    return this.run(db, query, values, (statement, bound) => {
      if (statement.reader) return statement.all(...bound) as unknown[];
      statement.run(...bound);
      return [];
    });
  }

  // changes() keeps the count of the last INSERT, UPDATE or DELETE; a
  // statement that wrote nothing (a CREATE, a DROP) counts none, as the host has it.
  private execute(handle: string, query: string, values: unknown): [number, number] {
    const db = this.connection(handle);
    const total = () => (db.prepare('SELECT total_changes() AS n').get() as { n: number }).n;
    const before = total();
    this.run(db, query, values, (statement, bound) => (statement.reader ? statement.all(...bound) : statement.run(...bound)));
    const { changes, rowid } = db.prepare('SELECT changes() AS changes, last_insert_rowid() AS rowid').get() as {
      changes: number;
      rowid: number;
    };
    return [total() === before ? 0 : changes, rowid];
  }

  /** Every statement in one immediate transaction, as the host runs a batch; the first failure undoes it. */
  private batch(handle: string, statements: unknown): [number, number] {
    if (!Array.isArray(statements)) throw new Error('invalid args `batch` for command `execute`: expected a sequence');
    const db = this.connection(handle);
    let affected = 0;
    db.transaction(() => {
      for (const item of statements as { query?: unknown; values?: unknown; rows?: unknown }[]) {
        if (item.rows !== undefined) {
          if (!Array.isArray(item.rows)) throw new Error('invalid args `batch` for command `execute`: rows that are not a sequence');
          for (const values of item.rows) affected += this.execute(handle, String(item.query), values)[0];
        } else {
          affected += this.execute(handle, String(item.query), item.values)[0];
        }
      }
    }).immediate();
    const { rowid } = db.prepare('SELECT last_insert_rowid() AS rowid').get() as { rowid: number };
    return [affected, rowid];
  }

  // ---------------------------------------------------------------- events

  private listen(page: PageChannel, args: Record<string, unknown>): number {
    const target = args.target as { kind?: string; label?: string } | undefined;
    const id = this.nextListener++;
    this.listeners.push({
      id,
      event: String(args.event),
      page,
      callback: Number(args.handler),
      target: target?.kind === 'Window' ? String(target.label) : null,
    });
    return id;
  }

  private unlisten(page: PageChannel, eventId: number): void {
    const at = this.listeners.findIndex((l) => l.id === eventId && l.page === page);
    if (at >= 0) this.listeners.splice(at, 1);
  }

  /** Broadcasts reach every listener; emit_to the listeners of that window. */
  private deliver(from: PageChannel, event: string, payload: unknown, to: string | null): void {
    this.broadcasts.push({ event, payload, from: from.label });
    for (const listener of [...this.listeners]) {
      if (listener.event !== event) continue;
      if (to !== null && !(listener.target === to || (listener.target === null && listener.page.label === to))) continue;
      const data = overJson({ event, id: listener.id, payload });
      this.track(Promise.resolve().then(() => listener.page.deliver(listener.callback, data)));
    }
  }
}

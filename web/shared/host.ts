// The page's only way to the native host. The host's start script installs
// `window.__VARU_IPC__` (it holds the invoke key in a closure); this module
// wraps it in typed helpers. Tests install a double with `installIpc`.

export interface IpcEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export interface Ipc {
  /** Label of the window this page lives in ("main", "note-42", ...). */
  readonly label: string;
  /** Sends one command; resolves with its value, rejects with its error text. */
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  /** Keeps a callback the host can call back by number; answers that number. */
  registerCallback(fn: (data: unknown) => void): number;
  unregisterCallback(id: number): void;
}

declare global {
  // eslint-disable-next-line no-var
  var __VARU_IPC__: Ipc | undefined;
}

let installed: Ipc | undefined;

/** Replaces the host channel (tests, and pages opened outside the host). */
export function installIpc(ipc: Ipc | undefined): void {
  installed = ipc;
}

function ipc(): Ipc {
  const found = installed ?? globalThis.__VARU_IPC__;
  if (!found) throw new Error('host channel unavailable');
  return found;
}

export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return ipc().invoke(cmd, args) as Promise<T>;
  } catch (e) {
    return Promise.reject(e);
  }
}

export function currentLabel(): string {
  return ipc().label;
}

// ---------------------------------------------------------------- events

export type UnlistenFn = () => void;
export type EventHandler<T> = (event: IpcEvent<T>) => void;

/**
 * Subscribes to a broadcast event, or, with `target`, to the events the host
 * sends to one window only (window-moved, window-resized).
 */
export async function listen<T = unknown>(
  event: string,
  handler: EventHandler<T>,
  options: { target?: string } = {},
): Promise<UnlistenFn> {
  const channel = ipc();
  const callback = channel.registerCallback((data) => handler(data as IpcEvent<T>));
  const target = options.target === undefined ? { kind: 'Any' } : { kind: 'Window', label: options.target };
  let eventId: number;
  try {
    eventId = await channel.invoke('plugin:event|listen', { event, target, handler: callback }) as number;
  } catch (e) {
    channel.unregisterCallback(callback);
    throw e;
  }
  return () => {
    channel.unregisterCallback(callback);
    void channel.invoke('plugin:event|unlisten', { event, eventId }).catch(() => undefined);
  };
}

export async function emit(event: string, payload: unknown = null): Promise<void> {
  await invoke('plugin:event|emit', { event, payload });
}

export async function emitTo(target: string, event: string, payload: unknown = null): Promise<void> {
  await invoke('plugin:event|emit_to', { target, event, payload });
}

// ---------------------------------------------------------------- windows

export interface PhysicalPosition { x: number; y: number }
export interface PhysicalSize { width: number; height: number }
export interface Monitor {
  name: string | null;
  scaleFactor: number;
  position: PhysicalPosition;
  size: PhysicalSize;
  workArea: { position: PhysicalPosition; size: PhysicalSize };
}

/** Window operations of one window, addressed by label. */
export class HostWindow {
  constructor(readonly label: string) {}

  private call<T>(operation: string, extra: Record<string, unknown> = {}): Promise<T> {
    return invoke<T>(`plugin:window|${operation}`, { label: this.label, ...extra });
  }

  show(): Promise<void> { return this.call('show'); }
  hide(): Promise<void> { return this.call('hide'); }
  close(): Promise<void> { return this.call('close'); }
  setFocus(): Promise<void> { return this.call('set_focus'); }
  isMinimized(): Promise<boolean> { return this.call('is_minimized'); }
  setAlwaysOnTop(alwaysOnTop: boolean): Promise<void> { return this.call('set_always_on_top', { value: alwaysOnTop }); }
  setTitle(title: string): Promise<void> { return this.call('set_title', { value: title }); }
  currentMonitor(): Promise<Monitor | null> { return this.call('current_monitor'); }
  outerPosition(): Promise<PhysicalPosition | null> { return this.call('outer_position'); }
  startDragging(): Promise<void> { return this.call('start_dragging'); }
  toggleMaximize(): Promise<void> { return this.call('internal_toggle_maximize'); }

  onMoved(handler: EventHandler<PhysicalPosition>): Promise<UnlistenFn> {
    return listen('window-moved', handler, { target: this.label });
  }

  onResized(handler: EventHandler<PhysicalSize>): Promise<UnlistenFn> {
    return listen('window-resized', handler, { target: this.label });
  }
}

export function currentWindow(): HostWindow {
  return new HostWindow(currentLabel());
}

export async function getAllWindows(): Promise<HostWindow[]> {
  const labels = await invoke<string[]>('plugin:window|get_all_windows');
  return labels.map((label) => new HostWindow(label));
}

// ---------------------------------------------------------------- SQL bridge

export type SqlValue = null | string | number | boolean | unknown[] | Record<string, unknown>;

export interface QueryResult {
  rowsAffected: number;
  lastInsertId: number;
}

/** One connection handle of the host's SQL bridge. */
export class Database {
  private constructor(readonly handle: string) {}

  static async load(url: string): Promise<Database> {
    return new Database(await invoke<string>('plugin:sql|load', { db: url }));
  }

  select<T = Record<string, unknown>>(query: string, values: SqlValue[] = []): Promise<T[]> {
    return invoke<T[]>('plugin:sql|select', { db: this.handle, query, values });
  }

  async execute(query: string, values: SqlValue[] = []): Promise<QueryResult> {
    const [rowsAffected, lastInsertId] = await invoke<[number, number]>('plugin:sql|execute', {
      db: this.handle,
      query,
      values,
    });
    return { rowsAffected, lastInsertId };
  }

  close(): Promise<boolean> {
    return invoke<boolean>('plugin:sql|close', { db: this.handle });
  }
}

// ---------------------------------------------------------------- app and dialogs

/** A line on the host's standard error, behind "[JS DEBUG] ". */
export function debugLog(message: string): Promise<void> {
  return invoke('debug_log', { message });
}

export function getVersion(): Promise<string> { return invoke('plugin:app|version'); }
export function getName(): Promise<string> { return invoke('plugin:app|name'); }
export function getIdentifier(): Promise<string> { return invoke('plugin:app|identifier'); }

/** The host's message box on this page's window, titled with the product name; resolves once it is closed. */
export function message(text: string, okLabel?: string): Promise<void> {
  return invoke('plugin:dialog|message', { message: String(text), okButtonLabel: okLabel ?? null });
}

/**
 * The host's modal OK/Cancel question on this page's window: the text's first
 * line is its primary text, the rest its secondary text. True for OK only.
 */
export async function confirm(text: string, labels: { ok: string; cancel: string }): Promise<boolean> {
  const answer = await invoke('plugin:dialog|confirm', {
    message: String(text), okButtonLabel: labels.ok, cancelButtonLabel: labels.cancel,
  });
  return answer === true;
}

/** The light or dark look of what the host's toolkit draws (drop-down lists, dialogs); null follows the desktop. */
export function setAppTheme(theme: 'light' | 'dark' | null): Promise<void> {
  return invoke('plugin:app|set_app_theme', { theme });
}

// ---------------------------------------------------------------- before close

declare global {
  // eslint-disable-next-line no-var
  var __VARU_BEFORE_CLOSE__: (() => Promise<unknown>) | undefined;
}

/**
 * Work the host waits for, for a bounded time, before it ends this page: a
 * window-manager close of its window, the tray's quit, the process asked to
 * end. The host calls `window.__VARU_BEFORE_CLOSE__` and awaits its promise.
 */
export function setBeforeClose(work: (() => Promise<unknown>) | undefined): void {
  globalThis.__VARU_BEFORE_CLOSE__ = work;
}

// ---------------------------------------------------------------- unsaved writes

declare global {
  // eslint-disable-next-line no-var
  var __VARU_UNSAVED_WRITES__: (() => unknown) | undefined;
}

/**
 * What this page holds that no write has stored yet, as a JSON value (null
 * when nothing): the host asks when the page ends, and keeps what it answers
 * for the next start unless the page wrote it meanwhile.
 */
export function setUnsavedWrites(take: (() => unknown) | undefined): void {
  globalThis.__VARU_UNSAVED_WRITES__ = take;
}

/** What the pages of the last run could not write, oldest first; rejects when the host's file cannot be read. */
export async function readUnsavedWrites(): Promise<unknown[]> {
  const answer = await invoke<{ entries?: unknown }>('plugin:app|unsaved_writes');
  return Array.isArray(answer?.entries) ? answer.entries : [];
}

/** Drops the first `count` of them, once they are written. */
export function forgetUnsavedWrites(count: number): Promise<void> {
  return invoke('plugin:app|forget_unsaved_writes', { count });
}

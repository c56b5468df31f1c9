// Loads the shared modules as one page would: a fresh module instance bound
// to its own channel of a SqliteBridge. Loading a second page gives it modules
// of its own, so two pages can talk through the bridge's event bus.
//
// Late imports inside the modules (the notes store reading the settings, the
// settings store writing the meta row) resolve to the most recently loaded
// page's instance, so tests that rely on them should load that page last.
import { vi } from 'vitest';
import type { SqliteBridge, PageChannel } from './sqliteBridge';

export interface Page {
  channel: PageChannel;
  host: typeof import('../shared/host');
  db: typeof import('../shared/db');
  placement: typeof import('../shared/placement');
  settings: typeof import('../shared/settingsStore');
  notes: typeof import('../shared/noteStore');
  backup: typeof import('../shared/backup');
  i18n: typeof import('../shared/i18n');
}

export async function loadPage(bridge: SqliteBridge, label = 'main'): Promise<Page> {
  vi.resetModules();
  const host = await import('../shared/host');
  const channel = bridge.page(label);
  host.installIpc(channel);
  const page: Page = {
    channel,
    host,
    db: await import('../shared/db'),
    placement: await import('../shared/placement'),
    settings: await import('../shared/settingsStore'),
    notes: await import('../shared/noteStore'),
    backup: await import('../shared/backup'),
    i18n: await import('../shared/i18n'),
  };
  // Let the settings listener's subscription reach the bridge.
  for (let i = 0; i < 50; i++) await Promise.resolve();
  await bridge.settle();
  return page;
}

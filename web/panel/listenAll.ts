// Subscribes several bus listeners at once and gives one function that drops them all.
import { listen, type EventHandler } from '../shared/host';

export function listenAll(entries: [string, EventHandler<unknown>][]): () => void {
  const subscriptions = entries.map(([event, handler]) => listen(event, handler));
  return () => {
    for (const subscription of subscriptions) void subscription.then((unlisten) => unlisten()).catch(() => undefined);
  };
}

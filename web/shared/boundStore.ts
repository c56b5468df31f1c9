// zustand's `create` for Preact: a store hook with getState, setState and
// subscribe attached. zustand's own `create` imports React, which these pages
// do not ship, so the hook is built on useStoreSnapshot.
import { createStore, type StateCreator, type StoreApi } from 'zustand/vanilla';
import { useStoreSnapshot } from './useStoreSnapshot';

export type BoundStore<T> = {
  (): T;
  <U>(selector: (state: T) => U): U;
} & StoreApi<T>;

export function create<T>(initializer: StateCreator<T, [], []>): BoundStore<T> {
  const api = createStore<T>()(initializer);
  function useBoundStore<U>(selector?: (state: T) => U): T | U {
    const select = selector ?? ((state: T) => state);
    return useStoreSnapshot(api.subscribe, () => select(api.getState()));
  }
  return Object.assign(useBoundStore as BoundStore<T>, api);
}

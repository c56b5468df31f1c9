// @vitest-environment happy-dom
import { act, cleanup, render } from '@testing-library/preact';
import { useLayoutEffect } from 'preact/hooks';
import { afterEach, describe, expect, it } from 'vitest';
import { createStore } from 'zustand/vanilla';
import { create } from './boundStore';
import { useStoreSnapshot } from './useStoreSnapshot';

afterEach(() => cleanup());

/** A store of one counter, counting its subscribers. */
function counterStore() {
  const store = createStore<{ count: number; other: number }>()(() => ({ count: 0, other: 0 }));
  let subscribers = 0;
  const subscribe = (onChange: () => void) => {
    subscribers++;
    const release = store.subscribe(onChange);
    return () => {
      subscribers--;
      release();
    };
  };
  return { store, subscribe, subscribers: () => subscribers };
}

describe('useStoreSnapshot', () => {
  it('draws the current value and follows changes until unmounted', () => {
    const { store, subscribe, subscribers } = counterStore();
    let draws = 0;
    function Counter() {
      draws++;
      const count = useStoreSnapshot(subscribe, () => store.getState().count);
      return <span>{count}</span>;
    }
    const view = render(<Counter />);
    expect(view.container.textContent).toBe('0');
    expect(subscribers()).toBe(1);

    act(() => store.setState({ count: 3 }));
    expect(view.container.textContent).toBe('3');

    // a change the component does not read redraws nothing
    const before = draws;
    act(() => store.setState({ other: 1 }));
    expect(draws).toBe(before);

    view.unmount();
    expect(subscribers()).toBe(0);
  });

  it('catches a change made after the first read and before the subscription', () => {
    const { store, subscribe } = counterStore();
    function Counter() {
      const count = useStoreSnapshot(subscribe, () => store.getState().count);
      return <span>{count}</span>;
    }
    function ChangesOnMount() {
      // runs after Counter read 0, before its subscription exists
      useLayoutEffect(() => store.setState({ count: 7 }), []);
      return null;
    }
    let view!: ReturnType<typeof render>;
    act(() => {
      view = render(
        <>
          <Counter />
          <ChangesOnMount />
        </>,
      );
    });
    expect(view.container.textContent).toBe('7');
  });
});

describe('a bound store', () => {
  it('gives components the selected part and the store api alike', () => {
    const useCounter = create<{ count: number; add(): void }>((set, get) => ({
      count: 1,
      add: () => set({ count: get().count + 1 }),
    }));
    function Counter() {
      const count = useCounter((state) => state.count);
      return <span>{count}</span>;
    }
    const view = render(<Counter />);
    act(() => useCounter.getState().add());
    expect(view.container.textContent).toBe('2');
    expect(useCounter.getState().count).toBe(2);
  });
});

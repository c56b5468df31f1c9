import { describe, expect, it } from 'vitest';
import { HeldMessages } from './heldMessage';

/** A panel whose attention the test sets, and message boxes the test closes. */
function panel(attended: boolean) {
  const state = { attended };
  const shown: string[] = [];
  const open: (() => void)[] = [];
  const messages = new HeldMessages(
    (text) => {
      shown.push(text);
      return new Promise<void>((resolve) => open.push(resolve));
    },
    () => state.attended,
  );
  const closeBox = async () => {
    open.shift()?.();
    await Promise.resolve();
    await Promise.resolve();
  };
  return { state, shown, messages, closeBox };
}

describe('held messages', () => {
  it('shows a message at once while the panel is attended, otherwise when it is next attended', () => {
    const { shown, messages } = panel(true);
    messages.say('merged 3');
    expect(shown).toEqual(['merged 3']);

    const away = panel(false);
    away.messages.say('merged 5000');
    away.messages.attention();  // a focus event the panel does not hold yet
    expect(away.shown).toEqual([]);
    away.state.attended = true;
    away.messages.attention();
    away.messages.attention();
    expect(away.shown).toEqual(['merged 5000']);
  });

  it('keeps the latest of a kind and each kind once, in the order they came', () => {
    const { state, shown, messages } = panel(false);
    messages.say('save failed: locked', { kind: 'save' });
    messages.say('restored 2');
    messages.say('save failed: disk full', { kind: 'save' });
    expect(messages.pending()).toEqual(['restored 2', 'save failed: disk full']);
    state.attended = true;
    messages.attention();
    expect(shown).toEqual(['restored 2']);
  });

  it('puts up one box at a time: the next once the last is closed and the panel is attended', async () => {
    const { state, shown, messages, closeBox } = panel(true);
    messages.say('first');
    messages.say('second');
    messages.say('third');
    expect(shown).toEqual(['first']);
    await closeBox();
    expect(shown).toEqual(['first', 'second']);

    state.attended = false;  // the user turned to a note while the second box was up
    await closeBox();
    expect(shown).toEqual(['first', 'second']);
    state.attended = true;
    messages.attention();
    expect(shown).toEqual(['first', 'second', 'third']);
  });

  it('drops a waiting message that no longer holds, and keeps one that does', () => {
    const { state, shown, messages } = panel(false);
    let failing = true;
    let unusable = true;
    messages.say('save failed', { kind: 'save', holds: () => failing });
    messages.say('database unusable', { kind: 'db', holds: () => unusable });
    failing = false;  // every save written since
    expect(messages.pending()).toEqual(['database unusable']);
    failing = true;  // a later failure is told by a message of its own, not this one
    expect(messages.pending()).toEqual(['database unusable']);
    unusable = false;
    state.attended = true;
    messages.attention();
    expect(shown).toEqual([]);
  });

  it('waits for an answer to whether the panel is attended that comes later, and asks again after an attention meanwhile', async () => {
    const shown: string[] = [];
    const answers: ((attended: boolean) => void)[] = [];
    const messages = new HeldMessages(
      async (text) => {
        shown.push(text);
      },
      () => new Promise<boolean>((resolve) => answers.push(resolve)),
    );
    const flush = async () => {
      for (let i = 0; i < 6; i++) await Promise.resolve();
    };
    messages.say('merged 5000');
    messages.attention();  // a focus event while the first question is out
    expect(answers).toHaveLength(1);
    answers[0](false);  // a note window has the focus
    await flush();
    expect(shown).toEqual([]);
    expect(answers).toHaveLength(2);
    answers[1](true);
    await flush();
    expect(shown).toEqual(['merged 5000']);
  });

  it('goes on with the next message when a box cannot be shown', async () => {
    const shown: string[] = [];
    const messages = new HeldMessages(
      (text) => {
        shown.push(text);
        if (text === 'broken') throw new Error('no dialogs');
        return text === 'refused' ? Promise.reject(new Error('no window')) : Promise.resolve();
      },
      () => true,
    );
    messages.say('broken');
    messages.say('refused');
    messages.say('fine');
    for (let i = 0; i < 6; i++) await Promise.resolve();
    expect(shown).toEqual(['broken', 'refused', 'fine']);
  });
});

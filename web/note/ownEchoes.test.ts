import { describe, expect, it } from 'vitest';
import { OwnEchoes } from './ownEchoes';

describe('OwnEchoes', () => {
  it('recognises each own patch once, whatever the key order and update_time it comes back with', () => {
    const echoes = new OwnEchoes();
    echoes.expect({ mode: 'todo', content: '[]' });
    echoes.expect({ content: 'a' });
    echoes.expect({ content: 'a' });
    expect(echoes.isOwn({ content: '[]', mode: 'todo', update_time: 5 })).toBe(true);
    expect(echoes.isOwn({ content: '[]', mode: 'todo', update_time: 6 })).toBe(false);
    expect(echoes.isOwn({ content: 'a', update_time: 7 })).toBe(true);
    expect(echoes.isOwn({ content: 'a', update_time: 8 })).toBe(true);
    expect(echoes.isOwn({ content: 'a', update_time: 9 })).toBe(false);
  });

  it('takes patches from elsewhere and forgotten writes as foreign', () => {
    const echoes = new OwnEchoes();
    echoes.expect({ bg_color: '#fef08a' });
    expect(echoes.isOwn({ bg_color: '#93c5fd', update_time: 1 })).toBe(false);
    echoes.forget({ bg_color: '#fef08a' });
    expect(echoes.isOwn({ bg_color: '#fef08a', update_time: 2 })).toBe(false);
  });
});

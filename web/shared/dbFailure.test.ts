import { describe, expect, it } from 'vitest';
import { causeKey } from './dbFailure';

describe('causeKey', () => {
  it.each([
    ['attempt to write a readonly database', 'dbError.readOnly'],
    ['database is locked', 'dbError.locked'],
    [
      'the database file was replaced by another file while the program ran; nothing is written into the new file',
      'dbError.replaced',
    ],
    ['the database file was removed while the program ran and could not be written again: unable to open database file',
      'dbError.cannotOpen'],
    ['the database file was removed while the program ran and could not be written again: no connection holds it',
      'dbError.removed'],
    ['something else', null],
  ])('%s', (text, key) => {
    expect(causeKey(text)).toBe(key);
  });
});

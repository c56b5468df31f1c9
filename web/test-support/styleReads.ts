// Records who reads element.style, for pages that must never make WebKit
// build the style declaration object.
import { vi } from 'vitest';

/**
 * The callers of element.style from outside the DOM itself (happy-dom reads
 * it while it sets a style attribute), as the first frame of each stack.
 */
export function watchStyleReads(): string[] {
  const read = Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'style')!.get!;
  const callers: string[] = [];
  vi.spyOn(HTMLElement.prototype, 'style', 'get').mockImplementation(function (this: HTMLElement) {
    const frames = (new Error().stack ?? '').split('\n').slice(1);
    const caller = frames.find((frame) => !/styleReads|@vitest|tinyspy/.test(frame)) ?? '';
    if (!caller.includes('happy-dom')) callers.push(caller.trim());
    return read.call(this);
  });
  return callers;
}

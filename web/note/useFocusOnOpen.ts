import type { RefObject } from 'preact';
import { useEffect } from 'preact/hooks';

const FOCUS_DELAY_MS = 300;

/** Puts the caret in the text a moment after the window opens. */
export function useFocusOnOpen(text: RefObject<HTMLTextAreaElement>): void {
  useEffect(() => {
    const timer = setTimeout(() => text.current?.focus(), FOCUS_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);
}

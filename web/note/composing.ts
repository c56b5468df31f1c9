/** Whether an input event comes from an input method still composing: its text holds an uncommitted part. */
export function composing(e: Event): boolean {
  return (e as InputEvent).isComposing === true;
}

type CommittedField = HTMLTextAreaElement | HTMLInputElement;

/**
 * Props that take the text an input method commits. Preact names the event
 * after the element's handler property, and WebKit's elements have no
 * `oncompositionend`: `onCompositionEnd` would listen for "CompositionEnd",
 * which never comes. The lower-case name listens for "compositionend". An
 * input method's last input event still says it is composing, so the commit
 * is only seen here.
 */
export function onCommit(take: (field: CommittedField) => void): Record<string, unknown> {
  return { oncompositionend: (e: CompositionEvent) => take(e.currentTarget as CommittedField) };
}

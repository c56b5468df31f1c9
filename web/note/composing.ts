/** Whether an input event comes from an input method still composing: its text holds an uncommitted part. */
export function composing(e: Event): boolean {
  return (e as InputEvent).isComposing === true;
}

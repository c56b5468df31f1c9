// Whether the last thing the person did was a key or the pointer. A menu
// opened by a right-click takes the focus like one opened from the keyboard,
// but draws no focus ring until a key is pressed in it.
let lastWasKey = false;

if (typeof window !== 'undefined') {
  window.addEventListener('keydown', () => { lastWasKey = true; }, true);
  window.addEventListener('pointerdown', () => { lastWasKey = false; }, true);
  window.addEventListener('mousedown', () => { lastWasKey = false; }, true);
}

export function lastInputWasKey(): boolean {
  return lastWasKey;
}

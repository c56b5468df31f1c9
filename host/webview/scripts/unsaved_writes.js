// Answers, as JSON text, what the page holds that no write has stored yet
// (the page's own function tells), or null when it holds nothing or has no
// such function. Called when the page is about to end.
function takeUnsavedWrites() {
  const take = window[$HOOK_NAME$];
  if (typeof take !== 'function') return null;
  const value = take();
  return value === undefined || value === null ? null : JSON.stringify(value);
}

// Awaits the page's before-close hook: the host calls this function and
// waits for the promise it answers. A page without the hook answers at once.
async function callBeforeCloseHook() {
  const hook = window[$HOOK_NAME$];
  if (typeof hook === 'function') await hook();
  return true;
}

// The panel's questions: the web view's own modal OK/Cancel dialog on the panel window.
export function askConfirm(text: string): boolean {
  try {
    return window.confirm(text);
  } catch {
    return false;
  }
}

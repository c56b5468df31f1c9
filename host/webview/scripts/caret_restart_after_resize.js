// Runs the caret restart once the page has laid its text out anew after the
// view's next change of size. The host puts the restart script in place of
// the marker.
window.addEventListener('resize', () => requestAnimationFrame(() => {
  /* $CARET_RESTART_SCRIPT$ */
}), { once: true });

// WebKit shows the title of the element under the pointer as the window's
// tooltip, and looks again only when the pointer moves: a title that changes,
// or an element that goes, under a resting pointer would leave the old text on
// the screen. This tells the window (true) to hide the tooltip, and (false)
// that it may show one again once the pointer is on another title.
(() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers[$TOOLTIP_CHANNEL$];
  if (!channel) return;
  let hovered = null;
  let shown = '';      // the text WebKit shows for `hovered`: its nearest title
  let hidden = null;   // the text hidden, while it is
  const titleOf = (el) => {
    const owner = el && el.closest ? el.closest('[title]') : null;
    return owner ? owner.getAttribute('title') : '';
  };
  const observer = new MutationObserver(() => {
    if (hidden !== null || !hovered) return;
    if (hovered.isConnected && titleOf(hovered) === shown) return;
    hidden = shown;
    observer.disconnect();
    channel.postMessage(true);
  });
  const reveal = (el) => {
    if (hidden === null || titleOf(el) === hidden) return;
    hidden = null;
    channel.postMessage(false);
  };
  // Watched only while a title is shown: other changes cost nothing.
  const watch = () => {
    observer.disconnect();
    if (shown !== '' && hidden === null) {
      observer.observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['title'] });
    }
  };
  document.addEventListener('mouseover', (e) => {
    reveal(e.target);
    hovered = e.target;
    shown = titleOf(hovered);
    watch();
  }, true);
  document.addEventListener('mousemove', (e) => reveal(e.target), true);
  document.addEventListener('mouseout', (e) => {
    if (e.relatedTarget) return;
    // Off the page: the window has hidden its tooltip itself.
    hovered = null;
    shown = '';
    observer.disconnect();
    if (hidden !== null) {
      hidden = null;
      channel.postMessage(false);
    }
  }, true);
})();

// Tells the page whether the screen composites and whether its window draws
// the card's frame; a framed page reports its card's background and the
// boxes it draws opaque over the card.
(function () {
  var composited = $COMPOSITED$;
  var framed = $FRAMED$;
  var groundClass = $CARD_GROUND_CLASS$;
  function report() {
    if (!window.__VARU_FRAMED__) return;
    var root = document.getElementById('root');
    var card = root && root.firstElementChild;
    // Read from the style attribute, never through element.style: the first
    // read of any element's style builds the page's style declaration
    // prototype (an accessor for every CSS property), about 0.1 to 0.2 MiB
    // that the page would keep while its window is open.
    var m = /(?:^|;)\s*background(?:-color)?\s*:\s*rgba?\(([^)]*)\)/i.exec((card && card.getAttribute('style')) || '');
    if (!m) return;
    var v = m[1].split(',').map(Number);
    var ground = { r: v[0], g: v[1], b: v[2], a: v.length > 3 ? v[3] : 1 };
    if (!ground.r && ground.r !== 0 || v.some(isNaN)) return;
    var text = JSON.stringify(ground);
    if (text === window.__VARU_CARD_GROUND__) return;
    window.__VARU_CARD_GROUND__ = text;
    var el = document.documentElement;
    var name = $CARD_GROUND_PROPERTY$;
    var others = (el.getAttribute('style') || '').split(';').filter(function (d) {
      return d.trim() && d.split(':')[0].trim() !== name;
    });
    others.push(name + ': rgb(' + v[0] + ',' + v[1] + ',' + v[2] + ')');
    el.setAttribute('style', others.join(';'));
    el.classList.add(groundClass);
    window.webkit.messageHandlers[$CARD_CHANNEL$].postMessage(ground);
  }
  // Boxes as laid out now: one that is still growing into place (a menu's
  // opening motion) is told again when its animation or transition ends.
  function reportOpaque() {
    if (!window.__VARU_FRAMED__) return;
    var boxes = [];
    var found = document.querySelectorAll('[' + $OPAQUE_ATTRIBUTE$ + ']');
    for (var i = 0; i < found.length; i++) {
      var r = found[i].getBoundingClientRect();
      if (r.width <= 0 || r.height <= 0) continue;
      var radius = Number(found[i].getAttribute($OPAQUE_ATTRIBUTE$));
      boxes.push({ x: r.left, y: r.top, w: r.width, h: r.height, r: isFinite(radius) && radius > 0 ? radius : 0 });
    }
    var text = JSON.stringify(boxes);
    if (text === window.__VARU_OPAQUE__) return;
    window.__VARU_OPAQUE__ = text;
    window.webkit.messageHandlers[$OPAQUE_CHANNEL$].postMessage(boxes);
  }
  function watch() {
    if (window.__VARU_CARD_WATCH__) {
      report();
      return reportOpaque();
    }
    var pending = false;
    window.__VARU_CARD_WATCH__ = new MutationObserver(function () {
      if (pending) return;
      pending = true;
      Promise.resolve().then(function () { pending = false; report(); reportOpaque(); });
    });
    window.__VARU_CARD_WATCH__.observe(document.documentElement, { subtree: true, childList: true, attributes: true, attributeFilter: ['style', $OPAQUE_ATTRIBUTE$] });
    ['animationend', 'transitionend', 'resize'].forEach(function (name) {
      window.addEventListener(name, reportOpaque, true);
    });
    report();
    reportOpaque();
  }
  function apply() {
    var el = document.documentElement;
    el.classList.toggle($NO_COMPOSITOR_CLASS$, !composited);
    el.classList.toggle($FRAMED_CARD_CLASS$, framed);
    window.__VARU_FRAMED__ = framed;
    if (framed) {
      // Told again after a change of screen: the ground is reported anew.
      window.__VARU_CARD_GROUND__ = '';
      window.__VARU_OPAQUE__ = '';
      watch();
    }
  }
  if (document.documentElement) apply();
  else document.addEventListener('readystatechange', apply, { once: true });
})();

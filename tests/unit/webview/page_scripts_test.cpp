// The scripts the host runs in its pages, as the host fills them in: values
// from the host reach the page as the very same values whatever they hold,
// every script parses, and no mark is left for the page to trip over.
#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <regex>
#include <string>
#include <vector>

#include "host/base/glib_ptr.h"
#include "host/base/json.h"
#include "host/webview/caret_blink.h"
#include "host/webview/page_hook.h"
#include "host/webview/page_scripts.h"
#include "host/webview/script_template.h"
#include "host/webview/start_script.h"

namespace varu {
namespace {

// Text that breaks a script when pasted into it unquoted or quoted naively.
const std::vector<std::string> kAwkward = {
    "plain",
    "",
    "it's \"quoted\"",
    "back\\slash\\",
    "line\nbreak\r\ttab",
    "line\xE2\x80\xA8separator\xE2\x80\xA9paragraph",
    "</script><script>alert(1)</script>",
    "$INVOKE_KEY$ $WINDOW_LABEL$",
    "*/ }); throw 1; //",
    "emoji \xF0\x9F\x93\x9D and \xC3\xA9",
};

// A JavaScript engine of its own, without a page or a display.
class Engine {
 public:
  Engine() : context_(GRef<JSCContext>::adopt(jsc_context_new())) {}

  // Runs `code`; answers the result as text, or fails the test with the
  // script's exception.
  std::string run(const std::string& code) {
    auto value = GRef<JSCValue>::adopt(jsc_context_evaluate(context_.get(), code.c_str(), -1));
    if (JSCException* exception = jsc_context_get_exception(context_.get())) {
      ADD_FAILURE() << "script threw: " << jsc_exception_get_message(exception) << "\n" << code;
      jsc_context_clear_exception(context_.get());
      return {};
    }
    GCharPtr text(jsc_value_to_string(value.get()));
    return text ? text.get() : "";
  }

  bool parses(const std::string& code, std::string& error) {
    JSCException* raw = nullptr;
    const JSCCheckSyntaxResult result = jsc_context_check_syntax(
        context_.get(), code.c_str(), -1, JSC_CHECK_SYNTAX_MODE_SCRIPT, "test.js", 1, &raw);
    auto exception = GRef<JSCException>::adopt(raw);
    if (exception) error = jsc_exception_get_message(exception.get());
    return result == JSC_CHECK_SYNTAX_RESULT_SUCCESS;
  }

 private:
  GRef<JSCContext> context_;
};

// What a page's global object offers the start scripts: a message channel
// that keeps what it was sent, and a document that ignores listeners.
constexpr const char* kFakePage = R"JS(
var window = globalThis;
window.addEventListener = function () {};
var posted = [];
var toggled = [];
window.webkit = { messageHandlers: { varu: { postMessage: function (m) {
  posted.push(m);
  return Promise.resolve('{"ok":true,"value":null}');
} }, 'varu-opaque': { postMessage: function () {} } } };
var document = {
  addEventListener: function () {},
  getElementById: function () { return null; },
  querySelectorAll: function () { return []; },
  documentElement: { classList: { toggle: function (name, on) { toggled.push(name + '=' + on); } } }
};
var MutationObserver = function () { this.observe = function () {}; };
)JS";

const std::regex kMark(R"(\$[A-Z][A-Z0-9_]*\$)");

TEST(FillScript, CarriesAnyTextAsTheSameValue) {
  for (const std::string& text : kAwkward) {
    SCOPED_TRACE(text);
    const std::string filled = fill_script("JSON.stringify([$VALUE$, $VALUE$])", {{"VALUE", text}});
    EXPECT_EQ(filled.find("</"), std::string::npos);
    EXPECT_EQ(filled.find("\xE2\x80\xA8"), std::string::npos);
    EXPECT_EQ(filled.find("\xE2\x80\xA9"), std::string::npos);
    Engine engine;
    EXPECT_EQ(Json::parse(engine.run(filled)), Json::array({text, text}));
  }
}

TEST(FillScript, LeavesWhatIsNoMarkAsItIs) {
  struct Case {
    const char* text;
    const char* filled;
  };
  const Case cases[] = {
      {"var a = $A$, b = $B$;", "var a = 1, b = \"two\";"},
      {"/^rgba?\\(([^)]*)\\)$/.exec(x)", "/^rgba?\\(([^)]*)\\)$/.exec(x)"},
      {"`${A}` + $a$ + $$ + $", "`${A}` + $a$ + $$ + $"},
      {"$UNKNOWN$ stays, $A$ is filled", "$UNKNOWN$ stays, 1 is filled"},
      {"$A$$B$", "1\"two\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fill_script(c.text, {{"A", 1}, {"B", "two"}}), c.filled) << c.text;
  }
  // A value is filled in once, never read again for marks.
  EXPECT_EQ(fill_script("$A$ $B$", {{"A", "$B$"}, {"B", "two"}}), "\"$B$\" \"two\"");
}

// Every script as the host hands it to a page, filled with awkward values
// where it takes any.
std::vector<std::pair<std::string, std::string>> scripts_as_run() {
  std::vector<std::pair<std::string, std::string>> scripts;
  for (const std::string& text : kAwkward) {
    // A value that itself reads like a mark is the page's to keep.
    if (text.find('$') == std::string::npos) scripts.emplace_back("start with " + text, ipc_start_script(text, text));
  }
  scripts.emplace_back("alert", alert_start_script());
  scripts.emplace_back("tooltip watch", tooltip_watch_script());
  for (const bool composited : {false, true}) {
    for (const bool framed : {false, true}) {
      scripts.emplace_back("compositing " + std::to_string(composited) + std::to_string(framed),
                           compositing_script(composited, framed));
    }
  }
  scripts.emplace_back("caret restart", caret_restart_script());
  scripts.emplace_back("caret restart after resize", caret_restart_after_resize_script());
  // Function bodies run inside an async function.
  const std::string hook = function_call_body(
      fill_script(page_scripts::before_close_hook, {{"HOOK_NAME", kBeforeCloseHook}}));
  scripts.emplace_back("before-close hook", "(async function () {" + hook + "\n})");
  scripts.emplace_back("next frame painted",
                       "(async function () {" + function_call_body(page_scripts::next_frame_painted) + "\n})");
  return scripts;
}

TEST(PageScripts, ParseAndKeepNoMark) {
  Engine engine;
  for (const auto& [what, script] : scripts_as_run()) {
    SCOPED_TRACE(what);
    std::string error;
    EXPECT_TRUE(engine.parses(script, error)) << error << "\n" << script;
    std::smatch mark;
    EXPECT_FALSE(std::regex_search(script, mark, kMark)) << "left unfilled: " << mark.str();
  }
}

TEST(PageScripts, StartScriptGivesThePageItsLabelAndSendsItsKey) {
  for (const std::string& text : kAwkward) {
    SCOPED_TRACE(text);
    Engine engine;
    engine.run(kFakePage);
    engine.run(ipc_start_script("key " + text, "label " + text));
    engine.run("window.__VARU_IPC__.invoke('ping', { n: 1 })");
    const Json sent = {{"cmd", "ping"}, {"key", "key " + text}, {"args", {{"n", 1}}}};
    EXPECT_EQ(Json::parse(engine.run("JSON.stringify([window.__VARU_IPC__.label, posted])")),
              Json::array({"label " + text, Json::array({sent})}));
  }
}

TEST(PageScripts, CompositingSetsTheDocumentsClasses) {
  struct Case {
    bool composited;
    bool framed;
    const char* toggled;
  };
  const Case cases[] = {
      {false, false, R"(["no-compositor=true","framed-card=false"])"},
      {false, true, R"(["no-compositor=true","framed-card=false"])"},  // no frame without a compositor
      {true, false, R"(["no-compositor=false","framed-card=false"])"},
      {true, true, R"(["no-compositor=false","framed-card=true"])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.composited) + std::to_string(c.framed));
    Engine engine;
    engine.run(kFakePage);
    engine.run(compositing_script(c.composited, c.framed));
    EXPECT_EQ(engine.run("JSON.stringify(toggled)"), c.toggled);
    EXPECT_EQ(engine.run("String(window.__VARU_FRAMED__)"), c.composited && c.framed ? "true" : "false");
  }
}

// A framed note page with its card: the card's style attribute as the page
// writes it. Reading any element's style property fails the run, since the
// host's scripts must not make the page build its style declarations.
constexpr const char* kFramedPage = R"JS(
var window = globalThis;
var grounds = [];
var boxes = [];
var observed = null;
var listeners = {};
window.addEventListener = function (name, fn) { listeners[name] = fn; };
window.webkit = { messageHandlers: {
  'varu-card': { postMessage: function (m) { grounds.push(m); } },
  'varu-opaque': { postMessage: function (m) { boxes.push(m); } }
} };
function element(style) {
  var attributes = { style: style };
  var classes = [];
  var el = {
    classes: classes,
    classList: { add: function (n) { if (classes.indexOf(n) < 0) classes.push(n); }, toggle: function () {} },
    getAttribute: function (n) { return n in attributes ? attributes[n] : null; },
    setAttribute: function (n, v) { attributes[n] = String(v); }
  };
  Object.defineProperty(el, 'style', { get: function () { throw new Error('element.style was read'); } });
  el.box = { left: 0, top: 0, width: 0, height: 0 };
  el.getBoundingClientRect = function () { return el.box; };
  return el;
}
// The elements the page marks opaque over its card.
var marked = [];
var card = element('background: rgba(254,240,138,0.7); color: #333');
var root = element(null);
root.firstElementChild = card;
var html = element('--other: 1px');
var document = {
  addEventListener: function () {},
  getElementById: function (id) { return id === 'root' ? root : null; },
  querySelectorAll: function (css) { return css === '[data-opaque]' ? marked : []; },
  documentElement: html
};
var MutationObserver = function (callback) {
  this.observe = function () { observed = callback; };
};
)JS";

TEST(PageScripts, AFramedCardReportsItsGroundFromItsStyleAttribute) {
  Engine engine;
  engine.run(kFramedPage);
  engine.run(compositing_script(true, true));
  EXPECT_EQ(engine.run("JSON.stringify(grounds)"), R"([{"r":254,"g":240,"b":138,"a":0.7}])");
  EXPECT_EQ(engine.run("html.getAttribute('style')"), std::string("--other: 1px;") + kCardGroundProperty + ": rgb(254,240,138)");
  EXPECT_EQ(engine.run("JSON.stringify(html.classes)"), std::string("[\"") + kCardGroundClass + "\"]");

  // A new colour replaces the page's ground; the same one is not told twice.
  engine.run("card.setAttribute('style', 'color: #333; background: rgba(10,20,30,1)'); observed(); observed();");
  engine.run("");  // the reports wait for a microtask
  EXPECT_EQ(engine.run("JSON.stringify(grounds.slice(1))"), R"([{"r":10,"g":20,"b":30,"a":1}])");
  EXPECT_EQ(engine.run("html.getAttribute('style')"), std::string("--other: 1px;") + kCardGroundProperty + ": rgb(10,20,30)");

  // A card with no colour of its own, or one that is no number, tells nothing.
  engine.run("card.setAttribute('style', 'background: rgba(x,1,2,1)'); observed();");
  engine.run("card.setAttribute('style', 'color: red'); observed();");
  engine.run("");
  EXPECT_EQ(engine.run("String(grounds.length)"), "2");
}

TEST(PageScripts, AFramedPageReportsTheBoxesItMarksOpaque) {
  Engine engine;
  engine.run(kFramedPage);
  engine.run(compositing_script(true, true));
  EXPECT_EQ(engine.run("JSON.stringify(boxes)"), "[[]]");  // none open: the window keeps none from before

  // A menu opens, still small in its opening motion, then at its full size.
  engine.run(R"(var menu = element('left: 22px; top: 32px'); menu.setAttribute('data-opaque', '8');
    menu.box = { left: 31, top: 47.5, width: 162, height: 378 }; marked.push(menu); observed();)");
  engine.run("");
  engine.run("menu.box = { left: 22, top: 32, width: 180, height: 420 }; listeners.animationend();");
  EXPECT_EQ(engine.run("JSON.stringify(boxes.slice(1))"),
            R"([[{"x":31,"y":47.5,"w":162,"h":378,"r":8}],[{"x":22,"y":32,"w":180,"h":420,"r":8}]])");
  // Unchanged boxes are not told again.
  engine.run("observed(); listeners.transitionend();");
  engine.run("");
  EXPECT_EQ(engine.run("String(boxes.length)"), "3");

  // A radius that is no number rounds nothing; a box of no size is no box.
  engine.run(R"(menu.setAttribute('data-opaque', 'x');
    var hidden = element(null); hidden.setAttribute('data-opaque', '8'); marked.push(hidden); observed();)");
  engine.run("");
  EXPECT_EQ(engine.run("JSON.stringify(boxes[3])"), R"([{"x":22,"y":32,"w":180,"h":420,"r":0}])");
  // It closes.
  engine.run("marked.length = 0; observed();");
  engine.run("");
  EXPECT_EQ(engine.run("JSON.stringify(boxes[4])"), "[]");
}

}  // namespace
}  // namespace varu

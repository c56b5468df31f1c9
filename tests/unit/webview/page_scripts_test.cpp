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
var posted = [];
var toggled = [];
window.webkit = { messageHandlers: { varu: { postMessage: function (m) {
  posted.push(m);
  return Promise.resolve('{"ok":true,"value":null}');
} } } };
var document = {
  addEventListener: function () {},
  getElementById: function () { return null; },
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

}  // namespace
}  // namespace varu

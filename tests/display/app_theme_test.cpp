// The panel's mode reaches what the toolkit draws: "plugin:app|set_app_theme"
// sets GTK's dark preference for the whole program, or hands it back to the
// desktop. Needs an X display (run under xvfb-run).
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <optional>

#include "host/dialog/app_theme.h"

namespace varu {
namespace {

// Reads GTK's global dark-preference setting.
bool prefers_dark() {
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  return dark;
}

// Registers only the theme operation on a fresh Operations. The answer counter is checked right
// after invoke, so the responder must be called exactly once, synchronously.
Outcome run(const Json& args) {
  std::optional<Outcome> outcome;
  int answers = 0;
  Operations operations;
  register_app_theme_operation(operations);
  operations.invoke("plugin:app|set_app_theme", args, Caller{}, Responder([&](Outcome o) {
                      outcome = std::move(o);
                      ++answers;
                    }));
  EXPECT_EQ(answers, 1);
  return *outcome;
}

TEST(AppThemeXvfb, DarkLightAndBackToTheDesktop) {
  if (!g_getenv("DISPLAY")) GTEST_SKIP() << "no X display; run under xvfb-run";
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  // Read before any change, so that a null or missing theme can be checked as restoring the
  // desktop's own value.
  const bool desktop = prefers_dark();
  const struct {
    Json args;
    bool dark;
  } steps[] = {
      {Json{{"theme", "dark"}}, true},
      {Json{{"theme", "light"}}, false},
      {Json{{"theme", "dark"}}, true},
      {Json{{"theme", nullptr}}, desktop},
      {Json{{"theme", "dark"}}, true},
      {Json::object(), desktop},
  };
  for (const auto& step : steps) {
    const auto outcome = run(step.args);
    EXPECT_TRUE(outcome.ok) << step.args;
    EXPECT_EQ(outcome.value, nullptr);
    EXPECT_EQ(prefers_dark(), step.dark) << step.args;
  }
}

TEST(AppThemeXvfb, RefusesAnyOtherThemeAndChangesNothing) {
  if (!g_getenv("DISPLAY")) GTEST_SKIP() << "no X display; run under xvfb-run";
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  // Starts from dark so that a refused request, which must change nothing, leaves dark set.
  run(Json{{"theme", "dark"}});
  for (const Json& theme : {Json("Dark"), Json(true), Json(1), Json("")}) {
    const auto outcome = run(Json{{"theme", theme}});
    EXPECT_FALSE(outcome.ok) << theme;
    EXPECT_EQ(outcome.value, Json("invalid args `theme` for command `set_app_theme`: expected \"dark\", \"light\" or null"));
    EXPECT_TRUE(prefers_dark()) << theme;
  }
  // Hands the preference back to the desktop so that later tests in the process start from it.
  run(Json{{"theme", nullptr}});
}

}  // namespace
}  // namespace varu

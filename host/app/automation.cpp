/*
 * Turns on WebDriver automation for a web context and answers each session it starts. The session
 * is named after the program, and every web view it asks for is the one the stored callback
 * returns. The name and the callback live in one heap record that the context's signal connection
 * owns, and both handlers read it.
 */
#include "host/app/automation.h"

#include <memory>
#include <utility>

namespace varu {
namespace {

struct Automation {
  std::string app_name;
  std::function<WebKitWebView*()> first_view;
};

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  const auto* automation = static_cast<Automation*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, automation->app_name.c_str());
  webkit_application_info_set_version(info, 0, 1, 0);
  webkit_automation_session_set_application_info(session, info);
  // The session holds its own reference to the info, so this one is dropped at once.
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer d) -> WebKitWebView* {
                     // This connection has no destroy notify; it borrows the record that the
                     // context's connection frees.
                     return static_cast<Automation*>(d)->first_view();
                   }),
                   data);
}

}  // namespace

void allow_automation(WebKitWebContext* context, std::string app_name, std::function<WebKitWebView*()> first_view) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  // Held by the connection: it lives as long as the context.
  auto automation = std::make_unique<Automation>(Automation{std::move(app_name), std::move(first_view)});
  // release() hands the record to the connection, whose destroy notify deletes it when the
  // connection is dropped.
  g_signal_connect_data(context, "automation-started", G_CALLBACK(on_automation_started), automation.release(),
                        [](gpointer data, GClosure*) { std::unique_ptr<Automation>(static_cast<Automation*>(data)); },
                        GConnectFlags{});
}

}  // namespace varu

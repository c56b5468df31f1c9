#pragma once
// Lets a WebDriver session drive the program's web views.
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace varu {

// A session names the program `app_name` and starts in the view
// `first_view` answers when it asks for a new one.
void allow_automation(WebKitWebContext* context, std::string app_name, std::function<WebKitWebView*()> first_view);

}  // namespace varu

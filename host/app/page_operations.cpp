#include "host/app/page_operations.h"

#include <string>
#include <utility>

#include "host/dialog/app_theme.h"
#include "host/dialog/dialog_plugin.h"
#include "host/window/window_plugin.h"

namespace varu {

void route_page_operations(CommandRouter& router, PageOperationTargets targets) {
  router.register_plugin("sql", [targets](std::string_view op, const Json& args, const Caller&, Responder r) {
    targets.sql->handle(op, args, std::move(r));
  });
  router.register_plugin("event", [targets](std::string_view op, const Json& args, const Caller& caller, Responder r) {
    targets.events->handle(op, args, caller.window_label, std::move(r));
  });
  router.register_plugin("window", [targets](std::string_view op, const Json& args, const Caller& caller, Responder r) {
    handle_window_operation(*targets.windows, op, args, caller, std::move(r));
  });
  router.register_plugin("app", [targets](std::string_view op, const Json& args, const Caller&, Responder r) {
    if (op == "set_app_theme") return set_app_theme_operation(args, std::move(r));
    if (op == "set_crash_message") return targets.set_crash_message(args, std::move(r));
    if (op == "version") return r.resolve(targets.manifest->version);
    if (op == "name") return r.resolve(targets.manifest->name);
    if (op == "identifier") return r.resolve(targets.manifest->identifier);
    if (op == "varu_version") return r.resolve(targets.manifest->version);
    r.reject(CommandRouter::not_found("plugin:app|" + std::string(op)));
  });
  router.register_plugin("dialog", [targets](std::string_view op, const Json& args, const Caller& caller, Responder r) {
    handle_dialog_operation(*targets.dialogs, op, args, caller, std::move(r));
  });
}

}  // namespace varu

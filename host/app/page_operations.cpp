#include "host/app/page_operations.h"

#include <string>
#include <utility>

#include "host/dialog/app_theme.h"
#include "host/dialog/dialog_operations.h"
#include "host/window/window_operations.h"

namespace varu {

void register_app_information_operations(Operations& operations, const ApplicationManifest& manifest) {
  const auto answer = [&operations](std::string_view name, const std::string& value) {
    operations.add("app", name, [&value](ArgumentReader&, const Caller&, Responder r) { r.resolve(value); });
  };
  answer("version", manifest.version);
  answer("name", manifest.name);
  answer("identifier", manifest.identifier);
  answer("varu_version", manifest.version);
}

void register_page_operations(Operations& operations, const PageOperationTargets& targets) {
  register_sql_operations(operations, *targets.sql);
  register_event_operations(operations, *targets.events);
  register_window_operations(operations, *targets.windows);
  register_dialog_operations(operations, *targets.dialogs);
  register_app_theme_operation(operations);
  register_app_information_operations(operations, *targets.manifest);
}

}  // namespace varu

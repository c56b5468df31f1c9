/*
 * Registers the operations pages call. The app room answers from the manifest and reads or trims
 * the unsaved-writes file, and one call adds every room's set. The manifest strings are captured
 * by reference, so the manifest must outlive the operation table.
 */
#include "host/app/page_operations.h"

#include <string>
#include <utility>

#include "host/dialog/app_theme.h"
#include "host/dialog/dialog_operations.h"
#include "host/os/unsaved_writes.h"
#include "host/window/window_operations.h"

namespace varu {

void register_app_information_operations(Operations& operations, const ApplicationManifest& manifest) {
  const auto answer = [&operations](std::string_view name, const std::string& value) {
    // Captures a reference to the manifest's string, not a copy, so each answer reads the field as
    // it is at call time.
    operations.add("app", name, [&value](ArgumentReader&, const Caller&, Responder r) { r.resolve(value); });
  };
  answer("version", manifest.version);
  answer("name", manifest.name);
  answer("identifier", manifest.identifier);
  answer("varu_version", manifest.version);
}

void register_unsaved_writes_operations(Operations& operations, std::filesystem::path file) {
  // The path is captured by value, and each call reads the file afresh, so entries added between
  // calls show up.
  operations.add("app", "unsaved_writes", [file](ArgumentReader&, const Caller&, Responder responder) {
    UnsavedWritesRead read = read_unsaved_writes(file);
    if (read.unreadable) {
      return responder.reject("the file of unsaved writes " + file.string() + " cannot be read: " + *read.unreadable);
    }
    Json answer = Json::object();
    answer["entries"] = std::move(read.entries);
    responder.resolve(std::move(answer));
  });
  operations.add("app", "forget_unsaved_writes", [file](ArgumentReader& args, const Caller&, Responder responder) {
    const Json* count = args.find("count");
    // Both checks only record their failure in args; the single reject below covers either case,
    // and count is dereferenced only after ok() holds.
    if (!count) {
      args.fail_missing("count");
    } else if (!count->is_number_unsigned()) {
      args.fail("count", "expected a count of entries");
    }
    if (!args.ok()) return responder.reject(args.error());
    // A returned failure text rejects the call with that reason; nothing returned means the
    // entries were dropped.
    if (auto failure = forget_unsaved_writes(file, count->get<std::size_t>())) return responder.reject(*failure);
    responder.resolve(nullptr);
  });
}

void register_page_operations(Operations& operations, const PageOperationTargets& targets) {
  // Each target is dereferenced without a check, so every pointer in targets must be set.
  register_sql_operations(operations, *targets.sql);
  register_event_operations(operations, *targets.events);
  register_window_operations(operations, *targets.windows);
  register_dialog_operations(operations, *targets.dialogs);
  register_app_theme_operation(operations);
  register_app_information_operations(operations, *targets.manifest);
  register_unsaved_writes_operations(operations, targets.unsaved_writes_file);
}

}  // namespace varu

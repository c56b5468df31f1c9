#pragma once
// The holder of the running program's host pieces (web context, windows,
// page events, tray icon, facilities, command router) and of its life on
// the desktop: start-up, later starts that hand over, web processes that
// end, the end signals and the exit. The program decides, through
// AppHostChoices, what is its own: names, bounds, commands, messages.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/api/app_context.h"
#include "host/api/invocation.h"
#include "host/api/manifest_types.h"
#include "host/api/window_event.h"
#include "host/api/window_host.h"
#include "host/base/json.h"
#include "host/base/responder.h"
#include "host/ipc/operations.h"
#include "host/os/app_paths.h"
#include "host/runtime/facilities.h"
#include "host/runtime/log_sink.h"

namespace varu {

// A message with one button, shown when no page can show it.
struct ErrorMessage {
  std::string text;
  std::string ok_label;  // empty for the toolkit's own OK
};

struct AppHostChoices {
  // The title of start-up failure messages until the manifest names the program.
  std::string fallback_title;
  bool automation = false;  // a WebDriver session drives the web views
  // The window a later start brings to the front and a WebDriver session starts in.
  std::string main_label;
  std::string default_tray_id;  // the tray icon's id when the manifest gives it none
  double memory_check_seconds = 30;  // see WebContextSettings
  // How long the pages have to write what they hold when the program exits.
  // What they still hold then is kept in the configuration folder's file of
  // unsaved writes (host/os/unsaved_writes.h) for the next run.
  std::chrono::milliseconds page_flush_bound{0};
  // The pages are brought back after their web process ends, unless it ends
  // `endings_limit` times within `endings_window`: then it would only end again.
  std::size_t endings_limit = 3;
  std::chrono::steady_clock::duration endings_window{std::chrono::seconds(60)};
  // What to say then, for the program named `name`; the program ends with
  // status 1 once it is answered.
  std::function<ErrorMessage(const std::string& name)> pages_given_up;
  // The native commands; see CommandRouter::Dispatcher.
  std::function<bool(AppContext& app, Invocation&& invocation)> dispatch;
  // Sees every window's event before the page event bus does.
  std::function<void(AppContext& app, const WindowEvent& event)> window_event;
  // Adds the shell's own page operations (such as "plugin:app|set_crash_message")
  // beside the host's.
  std::function<void(Operations& operations)> add_operations;
};

class AppHost {
 public:
  explicit AppHost(AppHostChoices choices);
  ~AppHost();
  AppHost(const AppHost&) = delete;
  AppHost& operator=(const AppHost&) = delete;

  Facilities& facilities();
  ApplicationManifest& manifest();
  AppPaths& paths();
  // Filled by start_desktop.
  AppContext& app();

  // The facilities' bodies, for the program to register in its order.
  // The database bridge in the configuration folder, with the manifest's
  // "sql" preload list opened.
  std::optional<std::string> open_sql();
  void close_sql();
  // The log file, which from then on takes the program's log records.
  std::optional<std::string> open_log(LogSinkSettings settings);
  std::optional<std::string> open_dialogs();

  // Writes `message` and shows it, then ends the process with status 101.
  [[noreturn]] void fail_start(const std::string& message);

  // Becomes the one running copy of the configuration folder, or hands over
  // to the copy that runs there and ends (status 0), waiting at most
  // `patience` for it to answer.
  void claim_configuration_folder(bool autostart, std::chrono::milliseconds patience);

  // Opens the display and builds the host from the manifest: web context,
  // windows, page events, tray icon, then the facilities in their order and
  // the command router. A failure ends the process as fail_start does.
  void start_desktop(int& argc, char**& argv);

  // The end signals (their descriptor from block_end_signals) take the same
  // way out as request_exit, with 128 + the signal's number.
  void watch_end_signals(int signals_fd);

  // The steps once the event loop is ready, in the program's order.
  void start_caret_blink();
  std::optional<std::string> build_window_now(const WindowSpec& spec);
  void prepare_process_group(const std::string& group);
  // From now on, pages whose web process ended are loaded again.
  void watch_web_process();
  // Later starts are answered from now on; those that came meanwhile waited.
  void answer_later_starts();

  // Runs the event loop until the exit, then ends every wait for a database
  // lock (a page's write then fails at once instead of sitting out the busy
  // timeout; what it held is kept already), closes the facilities, hides
  // every window (none is destroyed, so no page hears of it) and ends the
  // process: by the signal that asked for it, or with the exit status.
  [[noreturn]] void run_until_exit();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace varu

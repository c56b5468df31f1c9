#include "host/app/app_host.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "host/app/automation.h"
#include "host/app/display_start.h"
#include "host/app/end_signals.h"
#include "host/app/exit_request.h"
#include "host/app/hand_over.h"
#include "host/app/page_operations.h"
#include "host/app/page_reload.h"
#include "host/app/present_window.h"
#include "host/app/process_arguments.h"
#include "host/app/process_end.h"
#include "host/app/start_failure.h"
#include "host/app/web_context.h"
#include "host/base/glib_ptr.h"
#include "host/base/z85.h"
#include "host/dialog/error_dialog.h"
#include "host/dialog/gtk_dialogs.h"
#include "host/ipc/command_router.h"
#include "host/ipc/page_event_bus.h"
#include "host/os/posix_process_runner.h"
#include "host/os/unsaved_writes.h"
#include "host/os/single_instance.h"
#include "host/runtime/crash_loop_guard.h"
#include "host/runtime/main_loop.h"
#include "host/runtime/task_runtime.h"
#include "host/sql/sql_bridge.h"
#include "host/sql/sql_connection.h"
#include "host/tray/gtk_tray_icon.h"
#include "host/webview/caret_blink.h"
#include "host/webview/web_process_watch.h"
#include "host/window/gtk_window_host.h"

namespace varu {

// Everything the running host is made of; it lives until the process ends.
struct AppHost::State {
  explicit State(AppHostChoices c)
      : choices(std::move(c)), web_process_endings(choices.endings_limit, choices.endings_window) {}

  AppHostChoices choices;
  std::string invoke_key = make_invoke_key();
  Facilities facilities;
  ApplicationManifest manifest;
  AppPaths paths;
  GRef<WebKitWebContext> web_context;
  std::unique_ptr<GtkWindowHost> windows;
  std::unique_ptr<PageEventBus> events;
  std::unique_ptr<TrayIcon> tray;
  std::unique_ptr<SqlBridge> sql;
  LogSink log;
  std::unique_ptr<GtkDialogs> dialogs;
  PosixProcessRunner processes;
  std::unique_ptr<TaskRuntime> tasks;
  std::unique_ptr<CommandRouter> router;
  AppContext app;
  std::optional<InstanceLock> instance;  // this is the one running copy of its configuration folder
  std::unique_ptr<WebProcessWatch> web_process_watch;
  std::unique_ptr<CaretBlink> caret_blink;
  CrashLoopGuard web_process_endings;
  bool display_failed = false;  // GTK could not open a display
  bool pages_given_up = false;  // the web process ended too often to load the pages again
  ExitRequest exit;

  [[noreturn]] void fail_start(const std::string& message) {
    StartFailureDisplay display;
    display.title = manifest.name.empty() ? choices.fallback_title : manifest.name;
    display.display = !display_failed;
    display.clear_screen = [this] {
      if (windows) windows->hide_all();
    };
    varu::fail_start(display, message);
  }

  // The one way out of the running program: every page is given the moment
  // to write what it still holds, what it could not write is kept for the
  // next run, then the event loop ends. The windows stay as they are (none is
  // destroyed), so no page hears of any window closing. Later requests while
  // one is under way change nothing.
  void begin_exit(int status, int signal_number) {
    if (!exit.begin(status, signal_number)) return;
    windows->run_page_hooks(windows->labels(), choices.page_flush_bound, [this](GtkWindowHost::UnsavedWrites unsaved) {
      keep_unsaved(unsaved);
      quit_main_loop();
    });
  }

  std::filesystem::path unsaved_writes_file() const { return paths.config_dir / kUnsavedWritesFileName; }

  void keep_unsaved(const GtkWindowHost::UnsavedWrites& unsaved) {
    if (unsaved.empty()) return;
    if (auto failure = keep_unsaved_writes(unsaved_writes_file(), unsaved)) {
      varu::log(LogLevel::Error, "varu::host::app", "what the pages could not write is lost: " + *failure);
    } else {
      varu::log(LogLevel::Info, "varu::host::app",
                "kept what " + std::to_string(unsaved.size()) + " page(s) could not write for the next start");
    }
  }

  // A later start's request.
  bool take_hand_over(const std::string& request) {
    if (exit.under_way()) return false;  // it waits and starts on its own once this copy has ended
    const HandOver hand_over = read_hand_over(request);
    varu::log(LogLevel::Info, "varu::host::app", "a later start handed over (" + hand_over.verb + ")");
    if (hand_over.verb == "activate") {
      if (GtkWindow* window = windows->gtk_window(choices.main_label)) {
        present_window(window, windows->web_view(choices.main_label), hand_over.startup_id);
      }
    } else {
      end_launch_feedback(hand_over.startup_id);
    }
    return true;
  }

  // After the web process ended unexpectedly its pages are loaded afresh,
  // unless it ends too often: then the program says so and ends.
  void web_process_ended(const std::string& reason, const std::vector<WebKitWebView*>& ended) {
    if (exit.under_way() || pages_given_up) return;
    if (web_process_endings.record(CrashLoopGuard::Clock::now())) {
      load_pages_again(*windows, *events, reason, ended);
      return;
    }
    pages_given_up = true;
    varu::log(LogLevel::Error, "varu::host::webview",
        "the web process " + reason + " " + std::to_string(choices.endings_limit) +
            " times within a minute; the pages are not loaded again and the program ends");
    windows->hide_all();
    const ErrorMessage message = choices.pages_given_up(manifest.name);
    varu::log(LogLevel::Debug, "varu::host::dialog", "message box: " + message.text);
    show_error_dialog(
        manifest.name, message.text,
        [this] {
          exit.begin(1);
          quit_main_loop();
        },
        message.ok_label);
  }
};

AppHost::AppHost(AppHostChoices choices) : state_(std::make_unique<State>(std::move(choices))) {}
AppHost::~AppHost() = default;

Facilities& AppHost::facilities() { return state_->facilities; }
ApplicationManifest& AppHost::manifest() { return state_->manifest; }
AppPaths& AppHost::paths() { return state_->paths; }
AppContext& AppHost::app() { return state_->app; }

std::optional<std::string> AppHost::open_sql() {
  State& host = *state_;
  host.sql = std::make_unique<SqlBridge>(host.paths.config_dir);
  const Json preload = host.manifest.plugins.value("sql", Json::object()).value("preload", Json::array());
  for (const auto& url : preload) {
    if (!url.is_string()) return "the preload list holds a value that is not a URL";
    // A database that cannot be opened now (a folder mounted read-only, say)
    // does not end the start: the pages are told at their load, and every
    // later load tries to open it again. A file where the folder belongs is
    // no passing state, and ends it.
    if (auto failure = host.sql->preload(url.get<std::string>())) {
      std::error_code ec;
      const auto folder = std::filesystem::status(host.paths.config_dir, ec).type();
      if (folder != std::filesystem::file_type::directory && folder != std::filesystem::file_type::not_found) {
        return failure;
      }
      // Said on standard error: the log is opened after this facility.
      std::fprintf(stderr, "cannot open %s at start: %s\n", url.get<std::string>().c_str(), failure->c_str());
    }
  }
  return std::nullopt;
}

void AppHost::close_sql() {
  if (state_->sql) state_->sql->close_all();
}

std::optional<std::string> AppHost::open_log(LogSinkSettings settings) {
  if (auto failure = LogSink::open(state_->log, std::move(settings))) return failure;
  set_global_log(&state_->log);
  return std::nullopt;
}

std::optional<std::string> AppHost::open_dialogs() {
  State& host = *state_;
  host.dialogs = std::make_unique<GtkDialogs>(host.manifest.name, [&host](const std::string& label) {
    return host.windows ? host.windows->gtk_window(label) : nullptr;
  });
  return std::nullopt;
}

void AppHost::fail_start(const std::string& message) { state_->fail_start(message); }

void AppHost::claim_configuration_folder(bool autostart, std::chrono::milliseconds patience) {
  State& host = *state_;
  auto claim = claim_instance(host.paths.config_dir, hand_over_request(autostart), patience);
  if (auto* lock = std::get_if<InstanceLock>(&claim)) {
    host.instance.emplace(std::move(*lock));
  } else if (std::holds_alternative<HandedOver>(claim)) {
    end_process(0);
  } else if (std::holds_alternative<NoAnswer>(claim)) {
    host.fail_start(host.manifest.name + " is already running for " + host.paths.config_dir.string() +
                    " but does not answer");
  } else {
    // The folder's own failure, if it has one, comes from the database.
    std::fprintf(stderr, "running without the one-copy guard: %s\n", std::get<Unguarded>(claim).reason.c_str());
  }
}

void AppHost::start_desktop(int& argc, char**& argv) {
  State& host = *state_;
  if (!open_display(argc, argv)) {
    host.display_failed = true;
    host.fail_start("error while running application: the window host could not be initialised: cannot open display");
  }

  // An automated run keeps the same storage under its HOME as a normal run,
  // so what the pages keep survives its restarts too.
  host.web_context = make_web_context(WebContextSettings{host.paths.webview_dir, host.choices.memory_check_seconds,
                                                         &host.manifest.assets});
  if (host.choices.automation) {
    allow_automation(host.web_context.get(), host.manifest.name,
                     [&host] { return host.windows->web_view(host.choices.main_label); });
  }

  host.windows = std::make_unique<GtkWindowHost>(
      GtkWindowHost::Options{host.web_context.get(), host.invoke_key, host.choices.automation});
  host.events = std::make_unique<PageEventBus>(
      [&host](const std::string& label, const std::string& script) { host.windows->evaluate(label, script); });
  host.windows->set_notify_handler([&host](const std::string& label, const std::string& name, const Json& payload) {
    host.events->emit_to(label, name, payload);
  });

  if (host.manifest.tray_icon) host.tray = create_tray_icon(*host.manifest.tray_icon, host.choices.default_tray_id);

  if (auto failure = host.facilities.initialise_all()) host.fail_start("error while running application: " + *failure);

  host.tasks = std::make_unique<TaskRuntime>();
  host.app.manifest = &host.manifest;
  host.app.windows = host.windows.get();
  host.app.events = host.events.get();
  host.app.dialogs = host.dialogs.get();
  host.app.processes = &host.processes;
  host.app.tasks = host.tasks.get();
  host.app.tray_by_id = [&host](std::string_view id) -> TrayIcon* {
    return host.tray && host.tray->id() == id ? host.tray.get() : nullptr;
  };
  host.app.request_exit = [&host](int status) {
    return post_to_main([&host, status] { host.begin_exit(status, 0); });
  };
  host.app.arguments = process_arguments;

  host.router = std::make_unique<CommandRouter>(host.invoke_key, &host.manifest.grants);
  host.router->set_dispatcher(
      [&host](Invocation&& invocation) { return host.choices.dispatch(host.app, std::move(invocation)); });
  register_page_operations(host.router->operations(),
                           PageOperationTargets{host.sql.get(), host.events.get(), host.windows.get(),
                                                host.dialogs.get(), &host.manifest, host.unsaved_writes_file()});
  host.windows->set_unsaved_writes_handler(
      [&host](GtkWindowHost::UnsavedWrites unsaved) { host.keep_unsaved(unsaved); });
  if (host.choices.add_operations) host.choices.add_operations(host.router->operations());
  host.windows->set_message_handler(
      [&host](const std::string& label, bool local, const Json& message, Responder responder) {
        host.router->route(message, Caller{label, label, local}, std::move(responder));
      });
  host.windows->add_event_handler([&host](const WindowEvent& event) {
    host.choices.window_event(host.app, event);
    if (event.kind == WindowEvent::Kind::Destroyed) host.events->forget_page(event.label);
  });
}

void AppHost::watch_end_signals(int signals_fd) {
  State& host = *state_;
  varu::watch_end_signals(signals_fd, [&host](int number) { host.begin_exit(128 + number, number); });
}

void AppHost::start_caret_blink() { state_->caret_blink = std::make_unique<CaretBlink>(); }

std::optional<std::string> AppHost::build_window_now(const WindowSpec& spec) { return state_->windows->build_now(spec); }

void AppHost::prepare_process_group(const std::string& group) { state_->windows->prepare_process_group(group); }

void AppHost::watch_web_process() {
  State& host = *state_;
  host.web_process_watch = std::make_unique<WebProcessWatch>(
      [&host](const std::string& reason, const std::vector<WebKitWebView*>& views) {
        host.web_process_ended(reason, views);
      });
}

void AppHost::answer_later_starts() {
  State& host = *state_;
  if (host.instance) {
    host.instance->serve([&host](const std::string& request) { return host.take_hand_over(request); });
  }
}

void AppHost::run_until_exit() {
  State& host = *state_;
  run_main_loop();
  stop_lock_waits();
  host.facilities.exit_all();
  host.windows->hide_all();
  end_process(host.exit.status(), host.exit.signal_number());
}

}  // namespace varu

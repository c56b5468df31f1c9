#include "src/lib/run.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#include <pthread.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/assets/embedded.h"
#include "host/base/glib_ptr.h"
#include "host/base/z85.h"
#include "host/dialog/app_theme.h"
#include "host/dialog/dialog_plugin.h"
#include "host/dialog/error_dialog.h"
#include "host/dialog/gtk_dialogs.h"
#include "host/ipc/command_router.h"
#include "host/ipc/page_event_bus.h"
#include "host/os/app_paths.h"
#include "host/os/posix_process_runner.h"
#include "host/os/single_instance.h"
#include "host/runtime/crash_loop_guard.h"
#include "host/runtime/facilities.h"
#include "host/runtime/log_sink.h"
#include "host/runtime/main_loop.h"
#include "host/runtime/task_runtime.h"
#include "host/sql/sql_bridge.h"
#include "host/tray/gtk_tray_icon.h"
#include "host/webview/caret_blink.h"
#include "host/webview/local_origin.h"
#include "host/webview/web_process_watch.h"
#include "host/window/gtk_window_host.h"
#include "host/window/window_plugin.h"
#include "src/lib/commands.h"
#include "src/lib/context_thread.h"
#include "src/lib/crash_message.h"
#include "src/lib/dispatcher.h"
#include "src/lib/tray_setup.h"
#include "src/lib/window_events.h"

namespace varu {
namespace {

using namespace std::chrono_literals;

// The title of the program's own messages until the manifest names it.
constexpr const char* kProductName = "Varu Notes";

// A later start waits this long for the running copy to take its request.
constexpr auto kHandOverPatience = 10s;

// The pages are brought back after their web process ends, unless it ends
// this often: then it would only end again.
constexpr std::size_t kWebProcessEndingsLimit = 3;
constexpr auto kWebProcessEndingsWindow = 60s;

// How often the web process measures its own memory against its limits
// (WebKit's default is every 30 s). Each measurement reads the process's
// whole memory map, some 25 ms of CPU with twenty pages open: the largest
// cost of a program at rest. The pages grow slowly, so once in two minutes
// is soon enough.
constexpr double kMemoryCheckSeconds = 120;

[[noreturn]] void end_process(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

// The process's arguments as the system holds them, read afresh each time.
std::vector<std::string> process_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\0') {
      out.push_back(raw.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

WindowSpec window_spec(const WindowSettings& w, const RgbaImage& icon) {
  WindowSpec spec;
  spec.label = w.label;
  spec.url = w.url;
  spec.title = w.title;
  spec.width = w.width;
  spec.height = w.height;
  spec.min_width = w.min_width;
  spec.min_height = w.min_height;
  spec.x = w.x;
  spec.y = w.y;
  spec.center = w.center;
  spec.skip_taskbar = w.skip_taskbar;
  spec.decorations = w.decorations;
  spec.shadow = w.shadow;
  spec.transparent = w.transparent;
  spec.always_on_top = w.always_on_top;
  spec.resizable = w.resizable;
  spec.visible = w.visible;
  spec.focus = w.focus;
  spec.zoom_hotkeys = w.zoom_hotkeys_enabled;
  spec.icon = &icon;
  return spec;
}

// Everything the running host is made of; it lives until the process ends.
struct Host {
  std::string invoke_key;
  bool automation = false;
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
  CrashLoopGuard web_process_endings{kWebProcessEndingsLimit, kWebProcessEndingsWindow};
  CrashMessage crash_message;  // what to say when they end too often, in the panel's language
  bool display_failed = false;  // GTK could not open a display
  bool pages_given_up = false;  // the web process ended too often to load the pages again
  bool exiting = false;
  int exit_status = 0;
  int exit_signal = 0;  // the signal that asked the process to end, if one did
};

// A start-up failure: its line on standard error and, where a display can
// be opened, the same text in a message a user who started the program from
// a menu sees; the process ends with status 101 once it is answered.
[[noreturn]] void fail_start(Host& host, const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  // While the message waits, the session's end still ends the process.
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) std::signal(number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, number);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  if (!host.display_failed) {
    // Nothing of the half-built program stays on screen beside the message.
    if (host.windows) host.windows->hide_all();
    if (!gdk_display_get_default()) gdk_set_allowed_backends("x11,*");
    run_error_dialog(host.manifest.name.empty() ? kProductName : host.manifest.name, message);
  }
  end_process(101);
}

// The one way out of the running program: every page is given the moment to
// write what it still holds, then the event loop ends. The windows stay as
// they are (none is destroyed), so no page hears of any window closing.
// Later requests while one is under way change nothing.
void begin_exit(Host& host, int status, int signal_number) {
  if (host.exiting) return;
  host.exiting = true;
  host.exit_status = status;
  host.exit_signal = signal_number;
  host.windows->run_page_hooks(host.windows->labels(), kPageFlushBound, [] { quit_main_loop(); });
}

// The signals that ask the program to end: the session's end (SIGTERM at
// logout), Ctrl+C in a terminal (SIGINT), a closed terminal (SIGHUP).
sigset_t end_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, number);
  return set;
}

// Blocks the end signals in this thread before start-up makes any other, so
// the program's threads, and the helper processes WebKit starts (the web and
// network processes inherit the mask), keep them pending instead of dying:
// a session that ends sends SIGTERM to all of its processes at once, and the
// web process must outlive that long enough for its page to write what it
// holds. The program itself takes them both ways: a handler for a thread
// that does not block them (a library may start one before this runs), and
// the answered descriptor for those left pending.
int take_end_signals() {
  const sigset_t set = end_signals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  return signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

// The end signals take the same way out as the tray's quit.
void handle_end_signals(Host& host, int signals_fd) {
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
    struct Request {
      Host* host;
      int number;
    };
    g_unix_signal_add_full(
        G_PRIORITY_HIGH, number,
        [](gpointer data) -> gboolean {
          const auto* request = static_cast<Request*>(data);
          begin_exit(*request->host, 128 + request->number, request->number);
          return G_SOURCE_CONTINUE;
        },
        std::make_unique<Request>(Request{&host, number}).release(),
        [](gpointer data) { std::unique_ptr<Request>(static_cast<Request*>(data)); });
  }
  if (signals_fd < 0) return;
  g_unix_fd_add(
      signals_fd, G_IO_IN,
      [](gint fd, GIOCondition, gpointer data) -> gboolean {
        signalfd_siginfo info{};
        while (read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
          const int number = static_cast<int>(info.ssi_signo);
          begin_exit(*static_cast<Host*>(data), 128 + number, number);
        }
        return G_SOURCE_CONTINUE;
      },
      &host);
}

void register_facilities(Host& host) {
  host.facilities.add({"sql",
                       [&host]() -> std::optional<std::string> {
                         host.sql = std::make_unique<SqlBridge>(host.paths.config_dir);
                         const Json preload = host.manifest.plugins.value("sql", Json::object()).value("preload", Json::array());
                         for (const auto& url : preload) {
                           if (!url.is_string()) return "the preload list holds a value that is not a URL";
                           if (auto failure = host.sql->preload(url.get<std::string>())) return failure;
                         }
                         return std::nullopt;
                       },
                       [&host] {
                         if (host.sql) host.sql->close_all();
                       }});
  host.facilities.add({"log",
                       [&host]() -> std::optional<std::string> {
                         LogSinkSettings settings;
                         settings.folder = host.paths.log_dir;
                         settings.file_name = log_file_name(host.manifest.name);
                         settings.size_limit = 40000;
                         if (auto failure = LogSink::open(host.log, settings)) return failure;
                         set_global_log(&host.log);
                         return std::nullopt;
                       },
                       nullptr});
  host.facilities.add({"dialog",
                       [&host]() -> std::optional<std::string> {
                         host.dialogs = std::make_unique<GtkDialogs>(host.manifest.name, [&host](const std::string& label) {
                           return host.windows ? host.windows->gtk_window(label) : nullptr;
                         });
                         return std::nullopt;
                       },
                       nullptr});
}

void route_plugins(Host& host) {
  CommandRouter& router = *host.router;
  router.register_plugin("sql", [&host](std::string_view op, const Json& args, const Caller&, Responder r) {
    host.sql->handle(op, args, std::move(r));
  });
  router.register_plugin("event", [&host](std::string_view op, const Json& args, const Caller& caller, Responder r) {
    host.events->handle(op, args, caller.window_label, std::move(r));
  });
  router.register_plugin("window", [&host](std::string_view op, const Json& args, const Caller& caller, Responder r) {
    handle_window_operation(*host.windows, op, args, caller, std::move(r));
  });
  router.register_plugin("app", [&host](std::string_view op, const Json& args, const Caller&, Responder r) {
    if (op == "set_app_theme") return set_app_theme_operation(args, std::move(r));
    if (op == "set_crash_message") return set_crash_message_operation(host.crash_message, args, std::move(r));
    if (op == "version") return r.resolve(host.manifest.version);
    if (op == "name") return r.resolve(host.manifest.name);
    if (op == "identifier") return r.resolve(host.manifest.identifier);
    if (op == "varu_version") return r.resolve(host.manifest.version);
    r.reject(CommandRouter::not_found("plugin:app|" + std::string(op)));
  });
  router.register_plugin("dialog", [&host](std::string_view op, const Json& args, const Caller& caller, Responder r) {
    handle_dialog_operation(*host.dialogs, op, args, caller, std::move(r));
  });
}

void allow_automation(Host& host) {
  webkit_web_context_set_automation_allowed(host.web_context.get(), TRUE);
  g_signal_connect(host.web_context.get(), "automation-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
                     auto* h = static_cast<Host*>(data);
                     WebKitApplicationInfo* info = webkit_application_info_new();
                     webkit_application_info_set_name(info, h->manifest.name.c_str());
                     webkit_application_info_set_version(info, 0, 1, 0);
                     webkit_automation_session_set_application_info(session, info);
                     webkit_application_info_unref(info);
                     g_signal_connect(session, "create-web-view",
                                      G_CALLBACK(+[](WebKitAutomationSession*, gpointer d) -> WebKitWebView* {
                                        return static_cast<Host*>(d)->windows->web_view("main");
                                      }),
                                      data);
                   }),
                   &host);
}

// Builds the host from the manifest: web context, windows, event bus, tray
// icon, then the registered facilities in order.
void build_host(Host& host, int& argc, char**& argv) {
  // X11 first, also in a Wayland session that offers an X display
  // (XWayland): a Wayland client can neither place its windows nor keep them
  // above others, and notes must open where they were left. "*" keeps a
  // session without any X display working on Wayland, and a GDK_BACKEND the
  // user set still decides among the allowed backends.
  gdk_set_allowed_backends("x11,*");
  if (!gtk_init_check(&argc, &argv)) {
    host.display_failed = true;
    fail_start(host, "error while running application: the window host could not be initialised: cannot open display");
  }

  // An automated run keeps the same storage under its HOME as a normal run,
  // so settings and the open-note list survive its restarts too.
  auto data = GRef<WebKitWebsiteDataManager>::adopt(
      webkit_website_data_manager_new("base-data-directory", host.paths.webview_dir.c_str(), "base-cache-directory",
                                      (host.paths.webview_dir / "cache").c_str(), nullptr));
  const std::unique_ptr<WebKitMemoryPressureSettings, decltype(&webkit_memory_pressure_settings_free)> memory(
      webkit_memory_pressure_settings_new(), webkit_memory_pressure_settings_free);
  webkit_memory_pressure_settings_set_poll_interval(memory.get(), kMemoryCheckSeconds);
  host.web_context = GRef<WebKitWebContext>::adopt(WEBKIT_WEB_CONTEXT(g_object_new(
      WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data.get(), "memory-pressure-settings", memory.get(), nullptr)));
  // Every note window loads the same scripts and style sheets. With the
  // document-viewer model nothing stays in the web process's memory cache, so
  // each page fetched and parsed them again and kept copies of its own; the
  // browser model keeps one decoded copy that every window shares.
  webkit_web_context_set_cache_model(host.web_context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  register_local_origin(host.web_context.get(), &host.manifest.assets);
  if (host.automation) allow_automation(host);

  host.windows = std::make_unique<GtkWindowHost>(
      GtkWindowHost::Options{host.web_context.get(), host.invoke_key, host.automation});
  host.events = std::make_unique<PageEventBus>(
      [&host](const std::string& label, const std::string& script) { host.windows->evaluate(label, script); });
  host.windows->set_notify_handler([&host](const std::string& label, const std::string& name, const Json& payload) {
    host.events->emit_to(label, name, payload);
  });

  if (host.manifest.tray_icon) host.tray = create_tray_icon(*host.manifest.tray_icon, "main");

  if (auto failure = host.facilities.initialise_all()) fail_start(host, "error while running application: " + *failure);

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
    return post_to_main([&host, status] { begin_exit(host, status, 0); });
  };
  host.app.arguments = process_arguments;

  host.router = std::make_unique<CommandRouter>(host.invoke_key, &host.manifest.grants);
  host.router->set_dispatcher([&host](Invocation&& invocation) { return dispatch_command(host.app, std::move(invocation)); });
  route_plugins(host);
  host.windows->set_message_handler(
      [&host](const std::string& label, bool local, const Json& message, Responder responder) {
        host.router->route(message, Caller{label, label, local}, std::move(responder));
      });
  host.windows->add_event_handler([&host](const WindowEvent& event) {
    handle_window_event(host.app, event);
    if (event.kind == WindowEvent::Kind::Destroyed) host.events->forget_page(event.label);
  });
}

// Brings the panel to the front for a later start that handed over: shown,
// unminimised and focused, as the tray's panel item does. The later start's
// launch feedback, if it had any, ends here.
void present_panel(Host& host, const std::string& startup_id) {
  GtkWindow* window = host.windows->gtk_window("main");
  if (!window) return;
  gtk_widget_show(GTK_WIDGET(window));
  gtk_window_deiconify(window);
  if (!startup_id.empty()) gtk_window_set_startup_id(window, startup_id.c_str());
  guint32 time = GDK_CURRENT_TIME;
#ifdef GDK_WINDOWING_X11
  // The server's time now is later than anything the user did, so a window
  // manager that keeps windows from taking the focus lets this one have it.
  if (GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window)); gdk_window && GDK_IS_X11_WINDOW(gdk_window)) {
    time = gdk_x11_get_server_time(gdk_window);
  }
#endif
  gtk_window_present_with_time(window, time);
  if (WebKitWebView* view = host.windows->web_view("main")) gtk_widget_grab_focus(GTK_WIDGET(view));
}

// A later start's request: "activate" or "autostart", then its launch
// feedback id, if any, after a space.
bool take_hand_over(Host& host, const std::string& request) {
  if (host.exiting) return false;  // it waits and starts on its own once this copy has ended
  const auto space = request.find(' ');
  const std::string verb = request.substr(0, space);
  const std::string startup_id = space == std::string::npos ? "" : request.substr(space + 1);
  log(LogLevel::Info, "varu::host::app", "a later start handed over (" + verb + ")");
  if (verb == "activate") {
    present_panel(host, startup_id);
  } else if (!startup_id.empty()) {
    gdk_notify_startup_complete_with_id(startup_id.c_str());
  }
  return true;
}

// The request this start hands to a copy already running.
std::string hand_over_request(int argc, char** argv) {
  bool autostart = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--autostart") autostart = true;
  }
  std::string request = autostart ? "autostart" : "activate";
  if (const char* id = std::getenv("DESKTOP_STARTUP_ID"); id && *id) {
    std::string startup_id = id;
    std::erase_if(startup_id, [](char c) { return c == '\n' || c == '\r'; });
    request += " " + startup_id;
  }
  return request;
}

// Becomes the one running copy of the configuration folder, or hands over to
// the copy that runs there and ends.
void claim_configuration_folder(Host& host, int argc, char** argv) {
  auto claim = claim_instance(host.paths.config_dir, hand_over_request(argc, argv), kHandOverPatience);
  if (auto* lock = std::get_if<InstanceLock>(&claim)) {
    host.instance.emplace(std::move(*lock));
  } else if (std::holds_alternative<HandedOver>(claim)) {
    end_process(0);
  } else if (std::holds_alternative<NoAnswer>(claim)) {
    fail_start(host, host.manifest.name + " is already running for " + host.paths.config_dir.string() +
                         " but does not answer");
  } else {
    // The folder's own failure, if it has one, comes from the database.
    std::fprintf(stderr, "running without the one-copy guard: %s\n", std::get<Unguarded>(claim).reason.c_str());
  }
}

// After the web process ended unexpectedly its pages are loaded afresh: the
// panel and the note windows read their notes from the database again.
// Their subscriptions to events went with them; the new pages make their own.
void reload_pages(Host& host, const std::string& reason, const std::vector<WebKitWebView*>& ended) {
  if (host.exiting || host.pages_given_up) return;
  if (!host.web_process_endings.record(CrashLoopGuard::Clock::now())) {
    host.pages_given_up = true;
    log(LogLevel::Error, "varu::host::webview",
        "the web process " + reason + " " + std::to_string(kWebProcessEndingsLimit) +
            " times within a minute; the pages are not loaded again and the program ends");
    host.windows->hide_all();
    const std::string text = crash_message_text(host.crash_message, host.manifest.name, kWebProcessEndingsLimit);
    log(LogLevel::Debug, "varu::host::dialog", "message box: " + text);
    show_error_dialog(
        host.manifest.name, text,
        [&host] {
          host.exiting = true;
          host.exit_status = 1;
          quit_main_loop();
        },
        host.crash_message.ok_label);
    return;
  }
  // A load, not a reload: a web view that loads without a process is given
  // the process of the view it is related to, so the pages of each group
  // share one process again (a reload would start one for each). The views
  // the others are related to go first: the panel's, and the hidden views
  // holding the groups' processes.
  std::vector<std::pair<std::string, WebKitWebView*>> pages;
  for (const auto& label : host.windows->labels()) {
    WebKitWebView* view = host.windows->web_view(label);
    if (!view || std::find(ended.begin(), ended.end(), view) == ended.end()) continue;
    pages.emplace_back(label, view);
  }
  std::stable_partition(pages.begin(), pages.end(),
                        [&host](const auto& page) { return page.second == host.windows->first_web_view(); });
  log(LogLevel::Warn, "varu::host::webview",
      "the web process " + reason + "; loading " + std::to_string(pages.size()) + " pages again");
  host.windows->restart_process_groups(ended);
  for (const auto& [label, view] : pages) {
    // The view has let go of its address with its process; its history keeps it.
    WebKitBackForwardListItem* item = webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view));
    const char* uri = item ? webkit_back_forward_list_item_get_uri(item) : nullptr;
    if (!uri || !*uri) continue;
    host.events->forget_page(label);
    webkit_web_view_load_uri(view, std::string(uri).c_str());
  }
}

// When the loop is ready: the manifest's windows, then the setup step.
void on_ready(Host& host) {
  host.caret_blink = std::make_unique<CaretBlink>();
  for (const auto& settings : host.manifest.windows) {
    if (!settings.create) continue;
    if (auto failure = host.windows->build_now(window_spec(settings, host.manifest.window_icon))) {
      fail_start(host, "Failed to setup app: " + *failure);
    }
  }
  if (const auto failure = tray_setup_step(host.app)) fail_start(host, failure->message());
  // Started beside the panel's, so the note windows that reopen at start
  // find it running. With no note open it holds about 24 MiB of private
  // memory, most of it the relocated data of the libraries every web process
  // loads (Mesa's LLVM, the speech voices, WebKit itself); started with the
  // first note window instead, that window took 0.75 to 1 s to show its
  // text, against 0.2 s.
  host.windows->prepare_process_group(kNoteProcessGroup);
  host.web_process_watch =
      std::make_unique<WebProcessWatch>([&host](const std::string& reason, const std::vector<WebKitWebView*>& views) {
        reload_pages(host, reason, views);
      });
  // Later starts are answered from now on; those that came meanwhile waited.
  if (host.instance) {
    host.instance->serve([&host](const std::string& request) { return take_hand_over(host, request); });
  }
}

}  // namespace

void run(int argc, char** argv) {
  const int signals_fd = take_end_signals();
  mark_main_thread();
  // A log reader that went away must not end the process.
  signal(SIGPIPE, SIG_IGN);
  // WebKit's watch on the system's free memory reads /proc/meminfo a byte at
  // a time every 5 s, 5 to 10 ms of CPU each time: with nothing else left,
  // more than the program at rest may use. The web process still keeps its
  // own memory within its limits (kMemoryCheckSeconds). Set before any
  // thread starts; a value the user set stays.
  setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", 0);
  // Note windows on a composited screen use WebKit's compositing (see
  // GtkWindowHost), and Skia would then paint every page's layers through a
  // GL context and caches of that page's own: with 20 notes reopened under a
  // compositor, 825 MiB and 3.7 s, against 465 MiB and 2.5 s painting on the
  // CPU (compositing stays on the GPU). A note is a card of text, which the
  // CPU paints in no time. A value the user set stays.
  setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", 0);
  // The notes, the log and the web view's storage are the user's alone:
  // whatever the umask, what this process and its web processes create is
  // kept from other users.
  ::umask(::umask(0) | 077);
  // Lives for the rest of the process: run never returns.
  Host host;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--automation") host.automation = true;
  }

  host.invoke_key = make_invoke_key();
  register_facilities(host);

  auto manifest = build_manifest_on_context_thread(embedded_assets());
  if (auto* failure = std::get_if<std::string>(&manifest)) fail_start(host, *failure);
  host.manifest = std::move(std::get<ApplicationManifest>(manifest));
  host.paths = resolve_app_paths(host.manifest.identifier);

  claim_configuration_folder(host, argc, argv);
  // An installation made under a looser umask is narrowed too.
  if (const unsigned failed = narrow_to_owner(host.paths)) {
    std::fprintf(stderr, "%u files below %s or %s could not be kept from other users\n", failed,
                 host.paths.config_dir.c_str(), host.paths.data_dir.c_str());
  }
  build_host(host, argc, argv);

  handle_end_signals(host, signals_fd);
  post_to_main([&host] { on_ready(host); });
  run_main_loop();

  // Exit: facilities first (the database pools close and are waited for),
  // then every window is hidden, none destroyed, so no page hears of it.
  host.facilities.exit_all();
  host.windows->hide_all();
  if (host.exit_signal) {
    // Ended by a signal: the parent sees the process end by that signal, as
    // it would without the handler, now with the pages' edits written.
    std::fflush(nullptr);
    std::signal(host.exit_signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, host.exit_signal);
    std::raise(host.exit_signal);  // pending until unblocked just below
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  }
  end_process(host.exit_status);
}

}  // namespace varu

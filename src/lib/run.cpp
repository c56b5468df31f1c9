#include "src/lib/run.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "host/app/app_host.h"
#include "host/app/end_signals.h"
#include "host/app/process_policy.h"
#include "host/assets/embedded.h"
#include "host/os/app_paths.h"
#include "host/runtime/log_sink.h"
#include "host/runtime/main_loop.h"
#include "src/lib/commands.h"
#include "src/lib/context_thread.h"
#include "src/lib/crash_message.h"
#include "src/lib/dispatcher.h"
#include "src/lib/tray_icon_theme.h"
#include "src/lib/tray_setup.h"
#include "src/lib/window_events.h"

namespace varu {
namespace {

using namespace std::chrono_literals;

// The title of the program's own messages until the manifest names it.
constexpr const char* kProductName = "Varu Notes";

// How long the program's end waits for the pages to write what they hold
// (the tray's quit, or the end signals at logout) while the database may be
// held by another program. At logout the session's manager ends what is
// left with SIGKILL some seconds after SIGTERM: systemd's user session and
// logind commonly allow about 5 s. 3 s, plus the pages' last answer
// (250 ms), leaves over a second for keeping what could not be written and
// closing, on a loaded machine too; a write that no lock holds up takes
// milliseconds, so a normal end waits no longer than before.
constexpr auto kExitFlushBound = 3s;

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

bool has_flag(int argc, char** argv, std::string_view flag) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == flag) return true;
  }
  return false;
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
  // The manifest sizes its windows for their pages.
  spec.size_follows_text_scale = true;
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

// The program's own part in its host: the panel is "main", the pages'
// commands go to the dispatcher, and what to say when the pages cannot be
// brought back comes from the panel.
AppHostChoices choices(bool automation, CrashMessage& crash_message) {
  AppHostChoices c;
  c.fallback_title = kProductName;
  c.automation = automation;
  c.main_label = "main";
  c.default_tray_id = "main";
  c.memory_check_seconds = kMemoryCheckSeconds;
  c.page_flush_bound = kExitFlushBound;
  c.endings_limit = kWebProcessEndingsLimit;
  c.endings_window = kWebProcessEndingsWindow;
  c.pages_given_up = [&crash_message](const std::string& name) {
    return ErrorMessage{crash_message_text(crash_message, name, kWebProcessEndingsLimit), crash_message.ok_label};
  };
  c.dispatch = [](AppContext& app, Invocation&& invocation) { return dispatch_command(app, std::move(invocation)); };
  c.window_event = handle_window_event;
  c.add_operations = [&crash_message](Operations& operations) {
    register_crash_message_operation(operations, crash_message);
  };
  return c;
}

void register_facilities(AppHost& host) {
  host.facilities().add({"sql", [&host] { return host.open_sql(); }, [&host] { host.close_sql(); }});
  host.facilities().add({"log",
                         [&host] {
                           LogSinkSettings settings;
                           settings.folder = host.paths().log_dir;
                           settings.file_name = log_file_name(host.manifest().name);
                           settings.size_limit = 40000;
                           return host.open_log(std::move(settings));
                         },
                         nullptr});
  host.facilities().add({"dialog", [&host] { return host.open_dialogs(); }, nullptr});
}

// When the loop is ready: the manifest's windows, then the setup step.
void on_ready(AppHost& host) {
  host.start_caret_blink();
  for (const auto& settings : host.manifest().windows) {
    if (!settings.create) continue;
    if (auto failure = host.build_window_now(window_spec(settings, host.manifest().window_icon))) {
      host.fail_start("Failed to setup app: " + *failure);
    }
  }
  if (const auto failure = tray_setup_step(host.app())) host.fail_start(failure->message());
  // Started beside the panel's, so the note windows that reopen at start
  // find it running. With no note open it holds about 24 MiB of private
  // memory, most of it the relocated data of the libraries every web process
  // loads (Mesa's LLVM, the speech voices, WebKit itself); started with the
  // first note window instead, that window took 0.75 to 1 s to show its
  // text, against 0.2 s.
  host.prepare_process_group(kNoteProcessGroup);
  // After the web process ended unexpectedly its pages are loaded afresh:
  // the panel and the note windows read their notes from the database again.
  host.watch_web_process();
  host.answer_later_starts();
}

}  // namespace

void run(int argc, char** argv) {
  const int signals_fd = block_end_signals();
  mark_main_thread();
  ignore_broken_pipes();
  // WebKit's watch on the system's free memory reads /proc/meminfo a byte at
  // a time every 5 s, 5 to 10 ms of CPU each time: with nothing else left,
  // more than the program at rest may use. The web process still keeps its
  // own memory within its limits (kMemoryCheckSeconds). Note windows on a
  // composited screen use WebKit's compositing (see GtkWindowHost), and Skia
  // would then paint every page's layers through a GL context and caches of
  // that page's own: with 20 notes reopened under a compositor, 825 MiB and
  // 3.7 s, against 465 MiB and 2.5 s painting on the CPU (compositing stays
  // on the GPU). A note is a card of text, which the CPU paints in no time.
  set_web_environment();
  // The notes, the log and the web view's storage are the user's alone.
  keep_new_files_private();
  // Live for the rest of the process: run never returns.
  CrashMessage crash_message;  // what to say when they end too often, in the panel's language
  AppHost host(choices(has_flag(argc, argv, "--automation"), crash_message));
  register_facilities(host);

  auto manifest = build_manifest_on_context_thread(embedded_assets());
  if (auto* failure = std::get_if<std::string>(&manifest)) host.fail_start(*failure);
  host.manifest() = std::move(std::get<ApplicationManifest>(manifest));
  host.paths() = resolve_app_paths(host.manifest().identifier);

  host.claim_configuration_folder(has_flag(argc, argv, "--autostart"), kHandOverPatience);
  // An installation made under a looser umask is narrowed too.
  if (const unsigned failed = narrow_to_owner(host.paths())) {
    std::fprintf(stderr, "%u files below %s or %s could not be kept from other users\n", failed,
                 host.paths().config_dir.c_str(), host.paths().data_dir.c_str());
  }
  // Only the copy that runs: one that handed over has left by now.
  auto tray_icon_name = name_tray_icon(host.manifest(), process_environment);
  host.start_desktop(argc, argv);

  host.watch_end_signals(signals_fd);
  post_to_main([&host, tray_icon_name] {
    on_ready(host);
    if (tray_icon_name) {
      finish_tray_icon_name(*tray_icon_name, *host.app().tasks,
                            [&host] { return host.app().tray_by_id("main"); });
    }
  });
  host.run_until_exit();
}

}  // namespace varu

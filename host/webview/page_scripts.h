#pragma once
// The texts of the scripts the host runs in its pages, embedded at build time
// from host/webview/scripts/<name>.js. A script that takes values from the
// host marks each with $NAME$, which fill_script replaces (see
// host/webview/script_template.h).
#include <string_view>

namespace varu::page_scripts {

extern const std::string_view alert_start;
extern const std::string_view before_close_hook;
extern const std::string_view caret_restart;
extern const std::string_view caret_restart_after_resize;
extern const std::string_view compositing;
extern const std::string_view ipc_start;
extern const std::string_view next_frame_painted;
extern const std::string_view tooltip_watch;
extern const std::string_view unsaved_writes;

}  // namespace varu::page_scripts

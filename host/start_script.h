#pragma once
// The scripts every page of the local origin gets before its own code runs.
#include <string>

namespace varu {

// Name of the script message channel the pages post their invocations to.
inline constexpr const char* kMessageChannel = "varu";

// Defines `window.__VARU_IPC__`: invoke (carrying the invoke key, kept in a
// closure), callbacks for events, the window's label, and the drag regions.
std::string ipc_start_script(const std::string& invoke_key, const std::string& window_label);

// Replaces the page's alert with the host's message box, without waiting.
std::string alert_start_script();

// Class on the document element of a transparent window's page while the
// screen has no compositor, so the window shows black where the page leaves
// it transparent: the page can then fill its window.
inline constexpr const char* kNoCompositorClass = "no-compositor";

// Sets or removes kNoCompositorClass; run at document start and again when the
// screen's compositing changes.
std::string compositing_script(bool composited);

}  // namespace varu

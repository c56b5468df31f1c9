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

// Script message channel on which a page says that the tooltip shown for a
// title no longer fits what is under the pointer (true), and that one may be
// shown again (false).
inline constexpr const char* kTooltipChannel = "varu-tooltip";

// Watches the element under the pointer for a change of its title or its
// going, and reports on kTooltipChannel.
std::string tooltip_watch_script();

// Class on the document element of a transparent window's page while the
// screen has no compositor, so the window shows black where the page leaves
// it transparent: the page can then fill its window.
inline constexpr const char* kNoCompositorClass = "no-compositor";

// Class on the document element while the window draws its card's frame (a
// card window on a composited screen): the card fills its web view, square,
// without a shadow, over an opaque ground, as without a compositor.
inline constexpr const char* kFramedCardClass = "framed-card";
// Class on the document element once the page's card is painted opaque in its
// own colour (the custom property kCardGroundProperty); the window makes it as
// see-through as the page asked for.
inline constexpr const char* kCardGroundClass = "card-ground";
inline constexpr const char* kCardGroundProperty = "--card-ground";
// Script message channel on which a framed page reports its card's
// background ({r, g, b, a}, a from 0 to 1) whenever it changes.
inline constexpr const char* kCardChannel = "varu-card";
// Attribute a page puts on an element it draws opaque over its card (an open
// menu, say), its value the element's corner radius in CSS pixels. A framed
// page reports the boxes of those elements on kOpaqueChannel ([{x, y, w, h,
// r}], viewport pixels) whenever they change; the window leaves them opaque.
inline constexpr const char* kOpaqueAttribute = "data-opaque";
inline constexpr const char* kOpaqueChannel = "varu-opaque";

// Sets or removes kNoCompositorClass and kFramedCardClass; run at document
// start and again when the screen's compositing changes. A framed page also
// reports its card's background: the inline background of the first element
// in #root, which the page sets; and the boxes drawn opaque over it.
std::string compositing_script(bool composited, bool framed = false);

}  // namespace varu

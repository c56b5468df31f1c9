#pragma once
// The tooltips WebKit shows for a page's title attributes. WebKit changes one
// only when the pointer moves, so a tooltip whose element changed or went, or
// one under a dialog that opened, would stay on the screen: the window hides
// it then, and lets WebKit show tooltips again once they fit.
namespace varu {

struct WindowEntry;

struct TooltipState {
  bool stale = false;     // the page said its text no longer fits
  bool shadowed = false;  // a modal dialog holds the input
};

// Before the page loads: the page reports on kTooltipChannel.
void follow_tooltips(WindowEntry& entry);

}  // namespace varu

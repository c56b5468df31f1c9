#pragma once
// A modal error message with one OK button, titled with the product's name,
// for what a user must learn although no page can show it (a start that
// failed, pages that cannot be brought back).
#include <functional>
#include <string>

namespace varu {

// Event-loop thread, before the loop runs or from outside it. Opens the
// display when GTK has not been set up yet, shows the message and returns
// once it is answered. False when no display could be opened: nothing shown.
bool run_error_dialog(const std::string& title, const std::string& text);

// Event-loop thread, while the loop runs: shows the message and returns at
// once; `closed` runs there when it is answered. Its button reads
// `ok_label`, or the toolkit's own OK when that is empty.
void show_error_dialog(const std::string& title, const std::string& text, std::function<void()> closed,
                       const std::string& ok_label = {});

}  // namespace varu

#pragma once
// The channel a window's page sends its messages on and gets each one's
// answer back.
#include <webkit2/webkit2.h>

namespace varu {

struct WindowEntry;

// Hands the messages arriving at `content` to the entry's host, with the
// entry's label, and answers each in the page's context.
void open_page_channel(WebKitUserContentManager* content, WindowEntry& entry);

}  // namespace varu

#pragma once

namespace varu {

// Sets the JavaScript engine options that keep each page of the web
// processes small, in the environment they inherit. Call before the first
// web view is made; a value the user already set is kept.
void limit_web_process_memory();

}  // namespace varu

#pragma once
// How the process ends once the program is done: without running static
// destructors (threads and web processes may still hold what they would free).
namespace varu {

// Flushes every stream and ends the process with `status`.
[[noreturn]] void end_process(int status);

// Ends the process by `signal_number` when it is not 0: the parent sees the
// process end by that signal, as it would without the program's handler.
// Ends with `status` when it is 0 (or should the signal not end it).
[[noreturn]] void end_process(int status, int signal_number);

}  // namespace varu

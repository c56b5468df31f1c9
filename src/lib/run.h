#pragma once

namespace varu {

// The whole life of the program: assembles the host, runs the event loop and
// ends the process with its exit status. Never returns.
[[noreturn]] void run(int argc, char** argv);

}  // namespace varu

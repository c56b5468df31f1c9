#pragma once
// Process-wide settings made at start-up, before any thread starts.
namespace varu {

// A log reader that went away must not end the process.
void ignore_broken_pipes();

// Whatever the umask, what this process and its child processes create is
// kept from other users.
void keep_new_files_private();

// Turns off WebKit's watch on the system's free memory and has the pages
// painted on the CPU; a value the user set stays.
void set_web_environment();

}  // namespace varu

#pragma once
// Writing desktop entry files (.desktop): launchers and autostart entries.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace varu {

// A value of type string: backslash, newline, tab and carriage return as
// \\ \n \t \r, and a leading space as \s so that it is not trimmed away.
std::string desktop_entry_string(std::string_view value);

// One argument of an Exec value, always quoted: inside double quotes each of
// " ` $ \ gets a backslash, and % is written %% so it is no field code. The
// result still needs `desktop_entry_string` when it goes into the file.
std::string desktop_exec_argument(std::string_view argument);

// The file text of an application entry. `exec` is the Exec value, its
// arguments each made with `desktop_exec_argument`; a program whose path
// holds a percent sign is run through /bin/sh so that GIO loads the entry.
std::string desktop_application_entry(std::string_view name, std::string_view exec,
                                      std::string_view extra_lines = {});

// Writes the file through a temporary file in the same folder and a rename,
// so a reader never sees half an entry; the folder is made when missing.
// Answers the failure text, or nothing.
std::optional<std::string> write_desktop_entry(const std::filesystem::path& path, std::string_view text,
                                               mode_t mode, mode_t folder_mode);

}  // namespace varu

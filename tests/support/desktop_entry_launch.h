#pragma once
// Test helpers for desktop entry files: a stand-in program that records the
// arguments it was started with, and a launch of an entry the way a desktop
// environment does it, through GIO.
#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/base/glib_ptr.h"

namespace varu::testing {

// A temporary folder, removed with everything in it when the test ends.
class TempDir {
 public:
  TempDir() {
    GErrorPtr error;
    GError* raw = nullptr;
    GCharPtr made(g_dir_make_tmp("varu-test-XXXXXX", &raw));
    error.reset(raw);
    if (!made) throw std::runtime_error(error ? error->message : "g_dir_make_tmp failed");
    path_ = made.get();
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A shell script at `program` that writes its $0 and arguments, each ended by
// NUL, to `record` (moved into place at the end so a reader never sees half).
inline void write_recording_program(const std::filesystem::path& program, const std::filesystem::path& record) {
  std::filesystem::create_directories(program.parent_path());
  std::ofstream(program) << "#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > '" << record.string() << ".part' && mv '"
                         << record.string() << ".part' '" << record.string() << "'\n";
  ::chmod(program.c_str(), 0755);
}

// Launches the entry through GDesktopAppInfo and answers the recorded
// arguments, $0 first; nothing when GIO refuses the entry or nothing arrives.
inline std::optional<std::vector<std::string>> launch_and_record(const std::filesystem::path& entry,
                                                                 const std::filesystem::path& record) {
  auto info = GRef<GDesktopAppInfo>::adopt(g_desktop_app_info_new_from_filename(entry.c_str()));
  if (!info) {
    ADD_FAILURE() << "GIO refused the entry " << entry << ":\n" << read_bytes(entry);
    return std::nullopt;
  }
  GError* raw = nullptr;
  if (!g_app_info_launch(G_APP_INFO(info.get()), nullptr, nullptr, &raw)) {
    GErrorPtr error(raw);
    ADD_FAILURE() << "launch failed: " << error->message;
    return std::nullopt;
  }
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(record)) {
    if (std::chrono::steady_clock::now() > give_up) {
      ADD_FAILURE() << "the launched program never ran";
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string bytes = read_bytes(record);
  std::vector<std::string> args;
  for (std::size_t start = 0; start < bytes.size();) {
    const auto end = bytes.find('\0', start);
    args.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  std::filesystem::remove(record);
  return args;
}

// The value of `key` in the [Desktop Entry] group, as GLib reads it.
inline std::optional<std::string> desktop_entry_value(const std::filesystem::path& entry, const char* key) {
  auto file = std::unique_ptr<GKeyFile, decltype(&g_key_file_free)>(g_key_file_new(), g_key_file_free);
  if (!g_key_file_load_from_file(file.get(), entry.c_str(), G_KEY_FILE_NONE, nullptr)) return std::nullopt;
  GCharPtr value(g_key_file_get_string(file.get(), G_KEY_FILE_DESKTOP_GROUP, key, nullptr));
  if (!value) return std::nullopt;
  return std::string(value.get());
}

// The Exec value split the way the desktop entry rules say: string escapes
// (by GKeyFile), then quoting (g_shell_parse_argv keeps the same rules inside
// double quotes), then "%%" read as "%".
inline std::optional<std::vector<std::string>> exec_arguments(const std::filesystem::path& entry) {
  auto exec = desktop_entry_value(entry, "Exec");
  if (!exec) return std::nullopt;
  gchar** raw = nullptr;
  if (!g_shell_parse_argv(exec->c_str(), nullptr, &raw, nullptr)) return std::nullopt;
  std::vector<std::string> args;
  for (gchar** arg = raw; *arg; ++arg) {
    std::string value;
    for (const char* c = *arg; *c; ++c) {
      value += *c;
      if (c[0] == '%' && c[1] == '%') ++c;
    }
    args.push_back(value);
  }
  g_strfreev(raw);
  return args;
}

// Whether an Exec value names the program at `folder` itself: one whose path
// holds a percent sign is started through /bin/sh, since GIO looks the program
// up before it reads "%%" as "%".
inline bool exec_names_program(const std::string& folder) { return folder.find('%') == std::string::npos; }

// Folder names that need every quoting and escaping rule of an Exec value.
inline const std::vector<std::string>& awkward_folder_names() {
  static const std::vector<std::string> names = {
      "with space", "single'quote", "double\"quote", "back\\slash", "dollar$HOME", "percent%u and %%",
      "back`tick`", "瓦鲁 便签", "tab\tand\nnewline", " leading space", "100% \"all\" \\ $x `y` a=b 瓦",
  };
  return names;
}

}  // namespace varu::testing

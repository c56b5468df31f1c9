#include "src/lib/desktop_entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include <glib/gstdio.h>

#include "host/base/os_error.h"
#include "host/base/unique_fd.h"

namespace varu {

std::string desktop_entry_string(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    switch (value[i]) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case ' ': out += i == 0 ? "\\s" : " "; break;
      default: out += value[i];
    }
  }
  return out;
}

std::string desktop_exec_argument(std::string_view argument) {
  std::string out = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

namespace {

// Whether the program, the first argument of an Exec value, holds a percent sign.
bool program_holds_percent(std::string_view exec) {
  if (exec.empty() || exec[0] != '"') return exec.substr(0, exec.find(' ')).find('%') != std::string_view::npos;
  for (std::size_t i = 1; i < exec.size(); ++i) {
    if (exec[i] == '\\')
      ++i;
    else if (exec[i] == '"')
      return false;
    else if (exec[i] == '%')
      return true;
  }
  return false;
}

// GIO checks that an entry's program exists before it reads "%%" as "%", so it
// refuses to load an entry whose program path holds a percent sign. Such a
// program is started by /bin/sh instead, as its $0, with the same arguments.
std::string loadable_exec(std::string_view exec) {
  if (!program_holds_percent(exec)) return std::string(exec);
  return "/bin/sh -c " + desktop_exec_argument(R"(exec "$0" "$@")") + " " + std::string(exec);
}

}  // namespace

std::string desktop_application_entry(std::string_view name, std::string_view exec,
                                      std::string_view extra_lines) {
  std::string text = "[Desktop Entry]\nType=Application\n";
  text += "Name=" + desktop_entry_string(name) + "\n";
  text += "Exec=" + desktop_entry_string(loadable_exec(exec)) + "\n";
  text += extra_lines;
  return text;
}

std::optional<std::string> write_desktop_entry(const std::filesystem::path& path, std::string_view text,
                                               mode_t mode, mode_t folder_mode) {
  const auto folder = path.parent_path();
  if (g_mkdir_with_parents(folder.c_str(), static_cast<int>(folder_mode)) != 0) return os_error_text(errno);

  // Hidden while it is being written, so a file manager showing the folder
  // never lists the temporary file as a launcher; short, so a long entry
  // name still leaves room for it.
  std::string temp_name = (folder / ".desktop-entry-XXXXXX").string();
  std::vector<char> temp_path(temp_name.begin(), temp_name.end());
  temp_path.push_back('\0');
  UniqueFd fd(::mkostemp(temp_path.data(), O_CLOEXEC));
  if (!fd) return os_error_text(errno);

  auto fail = [&](int error) -> std::optional<std::string> {
    fd.reset();
    ::unlink(temp_path.data());
    return os_error_text(error);
  };
  for (std::size_t written = 0; written < text.size();) {
    const ssize_t n = ::write(fd.get(), text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fchmod(fd.get(), mode) != 0 || ::fsync(fd.get()) != 0) return fail(errno);
  if (fd.reset() != 0) return fail(errno);
  if (::rename(temp_path.data(), path.c_str()) != 0) return fail(errno);
  return std::nullopt;
}

}  // namespace varu

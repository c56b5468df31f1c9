/*
 * Keeps pages' JSON entries in one file. Reading parses and checks a {version, entries} document,
 * keeping appends after the entries already there, and forgetting drops the oldest ones. Each
 * change reads the whole file again and hands the full new list to write_whole, so the file is
 * replaced whole and never edited in place. A file that cannot be read is never written over:
 * keeping moves it aside first, and forgetting gives up with its reason.
 */
#include "host/os/unsaved_writes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "host/base/os_error.h"
#include "host/base/unique_fd.h"

namespace varu {
namespace {

// The document's "version" must equal this exactly; any other value, the text "1" included, makes
// the file unreadable.
constexpr int kFormatVersion = 1;

// Appends the file's bytes to `bytes` and answers nothing at end of file. `missing` is set only
// when opening fails with ENOENT; with O_NOFOLLOW a symbolic link at the path fails to open and so
// counts as unreadable, not missing.
std::optional<std::string> read_bytes(const std::filesystem::path& file, std::string& bytes, bool& missing) {
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) {
    missing = errno == ENOENT;
    return os_error_text(errno);
  }
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n == 0) return std::nullopt;
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error_text(errno);
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

// Loops because write() may take only part of the bytes; an interrupted call is retried.
std::optional<std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error_text(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

// Writes `entries` into a new private file beside `file` and renames it over
// `file` once every byte is on the disk.
std::optional<std::string> write_whole(const std::filesystem::path& file, const Json& entries) {
  Json document = Json::object();
  document["version"] = kFormatVersion;
  document["entries"] = entries;
  const std::string bytes = dump_json(document);
  // The temporary name sits in the same folder as `file`, so the rename below stays on one file
  // system.
  std::string name = (file.parent_path() / ("." + file.filename().string() + "-XXXXXX")).string();
  UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));  // 0600
  if (!fd) return os_error_text(errno);
  // Each later failure removes the temporary file, so the old file stays untouched and no partial
  // copy is left.
  const auto fail = [&name](std::string text) {
    ::unlink(name.c_str());
    return std::optional<std::string>(std::move(text));
  };
  if (::fchmod(fd.get(), 0600) != 0) return fail(os_error_text(errno));
  if (auto error = write_all(fd.get(), bytes)) return fail(*error);
  // The bytes reach the disk and the close result is checked before the rename makes the new file
  // visible; the folder is synced afterwards so the rename itself persists, and a failure there is
  // not reported.
  if (::fsync(fd.get()) != 0) return fail(os_error_text(errno));
  if (fd.reset() != 0) return fail(os_error_text(errno));
  if (::rename(name.c_str(), file.c_str()) != 0) return fail(os_error_text(errno));
  if (UniqueFd dir{::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)}) ::fsync(dir.get());
  return std::nullopt;
}

// Moves an unreadable file out of the way without losing it.
std::optional<std::string> keep_aside(const std::filesystem::path& file) {
  // Tries .unreadable-1 up to .unreadable-999; with -1 and -2 already taken, link() fails with
  // EEXIST twice and the file ends up as -3.
  for (int n = 1; n < 1000; ++n) {
    const std::filesystem::path aside = file.string() + ".unreadable-" + std::to_string(n);
    // link() never replaces an existing name, so no earlier copy is lost.
    if (::link(file.c_str(), aside.c_str()) == 0) {
      ::unlink(file.c_str());
      return std::nullopt;
    }
    if (errno == EEXIST) continue;
    // A file system without hard links: a rename to a name still free.
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) return os_error_text(errno);
    std::error_code taken;
    if (std::filesystem::exists(aside, taken)) continue;
    if (::rename(file.c_str(), aside.c_str()) == 0) return std::nullopt;
    return os_error_text(errno);
  }
  return std::string("too many unreadable copies are kept already");
}

}  // namespace

// A missing file answers an empty list with no reason; any other open or read failure, a parse
// error or a wrong shape sets `unreadable`.
UnsavedWritesRead read_unsaved_writes(const std::filesystem::path& file) {
  UnsavedWritesRead read;
  std::string bytes;
  bool missing = false;
  if (auto error = read_bytes(file, bytes, missing)) {
    if (!missing) read.unreadable = *error;
    return read;
  }
  try {
    Json document = Json::parse(bytes);
    if (!document.is_object() || document.value("version", Json()) != Json(kFormatVersion) ||
        !document.contains("entries") || !document["entries"].is_array()) {
      read.unreadable = "it is not a file of unsaved writes of this program";
      return read;
    }
    read.entries = std::move(document["entries"]);
  } catch (const Json::exception& e) {
    read.unreadable = std::string("it is not valid JSON: ") + e.what();
  }
  return read;
}

std::optional<std::string> keep_unsaved_writes(const std::filesystem::path& file, const std::vector<Json>& entries) {
  // Nothing to add leaves the file alone, even one that cannot be read.
  if (entries.empty()) return std::nullopt;
  UnsavedWritesRead existing = read_unsaved_writes(file);
  if (existing.unreadable) {
    if (auto error = keep_aside(file)) return "the unreadable file of unsaved writes cannot be kept aside: " + *error;
    existing.entries = Json::array();
  }
  for (const auto& entry : entries) existing.entries.push_back(entry);
  return write_whole(file, existing.entries);
}

std::optional<std::string> forget_unsaved_writes(const std::filesystem::path& file, std::size_t count) {
  UnsavedWritesRead existing = read_unsaved_writes(file);
  if (existing.unreadable) return *existing.unreadable;
  Json& entries = existing.entries;
  if (count == 0 || entries.empty()) return std::nullopt;
  // With 5 entries, count 2 leaves 3 to be rewritten; count 5 or more deletes the file, and a file
  // already gone counts as success.
  if (count >= entries.size()) {
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) return os_error_text(errno);
    return std::nullopt;
  }
  entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(count));
  return write_whole(file, entries);
}

}  // namespace varu

#pragma once
// What the pages still held, unwritten, when they ended (the program's end
// came while their store could not be written): kept in one file in the
// configuration folder until a page of the next run has written it. The
// entries are the pages' own JSON values; the host only keeps them, oldest
// first. The file is the user's alone (0600) and is always written whole:
// a temporary file beside it, on the disk, then renamed over the old one.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/base/json.h"

namespace varu {

inline constexpr const char* kUnsavedWritesFileName = "unsaved-writes.json";

struct UnsavedWritesRead {
  Json entries = Json::array();  // empty when there is no file
  // Why the file cannot be read, when it cannot; it is then left as it is.
  std::optional<std::string> unreadable;
};

UnsavedWritesRead read_unsaved_writes(const std::filesystem::path& file);

// Adds `entries` after those the file holds. A file that cannot be read is
// not written over: it is kept beside under a name of its own (the file's
// name with ".unreadable-<n>") and a new file holds the new entries. Answers
// the failure text, if any; the file is then as it was.
std::optional<std::string> keep_unsaved_writes(const std::filesystem::path& file, const std::vector<Json>& entries);

// Drops the first `count` entries (those a page has written since it read
// them); the file goes once it holds none. A file that cannot be read is
// left as it is, with a failure text.
std::optional<std::string> forget_unsaved_writes(const std::filesystem::path& file, std::size_t count);

}  // namespace varu

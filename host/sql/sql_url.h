#pragma once
// Maps a page's database URL ("sqlite:notes.db") onto a file in the databases' folder.
#include <filesystem>
#include <string>
#include <string_view>

namespace varu {

struct DatabaseLocation {
  std::filesystem::path file;  // set when error is empty
  std::string error;
  bool ok() const { return error.empty(); }
};

// Only "sqlite:" followed by a plain file name is accepted: the URL comes from a
// page, so a name that could reach outside `folder` is refused.
DatabaseLocation locate_database(const std::filesystem::path& folder, std::string_view url);

}  // namespace varu

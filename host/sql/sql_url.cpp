/*
 * Turns a page's database URL into a path inside the given folder, or into an error text that
 * quotes the URL; the file itself is never opened here.
 */
#include "host/sql/sql_url.h"

namespace varu {

namespace {
constexpr std::string_view kScheme = "sqlite:";
}

DatabaseLocation locate_database(const std::filesystem::path& folder, std::string_view url) {
  const std::string quoted = "\"" + std::string(url) + "\"";
  if (!url.starts_with(kScheme))
    return {{}, "unsupported database URL " + quoted + ": only sqlite: URLs are supported"};
  const std::string_view name = url.substr(kScheme.size());
  if (name.empty()) return {{}, "invalid database URL " + quoted + ": the file name is empty"};
  // Refusing "/" and the dot names means "sqlite:../x" and "sqlite:a/b" can never point outside
  // the folder.
  if (name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos)
    return {{}, "invalid database URL " + quoted + ": the name must be a plain file name"};
  return {folder / std::string(name), {}};
}

}  // namespace varu

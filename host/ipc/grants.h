#pragma once
// Which window may invoke which "plugin:" command key.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace varu {

// A glob over labels: "*" stands for any run of characters; case counts.
bool glob_match(std::string_view pattern, std::string_view label);

struct CommandGrant {
  bool local = true;                  // only pages of the local origin
  std::string remote_url_pattern;     // unused while local
  std::vector<std::string> windows;   // label globs
  std::vector<std::string> webviews;  // label globs
};

class GrantTable {
 public:
  void grant(std::string key, CommandGrant grant);
  std::size_t size() const { return grants_.size(); }
  std::vector<std::string> keys() const;
  // The grants that allow this call; empty when it is not allowed.
  std::vector<const CommandGrant*> matching(std::string_view key, std::string_view webview_label,
                                            std::string_view window_label, bool from_local_origin) const;

 private:
  std::map<std::string, std::vector<CommandGrant>, std::less<>> grants_;
};

}  // namespace varu

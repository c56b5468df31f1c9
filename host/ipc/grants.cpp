#include "host/ipc/grants.h"

#include <algorithm>

namespace varu {

bool glob_match(std::string_view pattern, std::string_view label) {
  // Greedy match with one backtrack point: the most recent "*" absorbs one more
  // character whenever the literal part after it fails. Linear in practice.
  std::size_t p = 0, l = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (l < label.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = l;
    } else if (p < pattern.size() && pattern[p] == label[l]) {
      ++p;
      ++l;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      l = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

void GrantTable::grant(std::string key, CommandGrant grant) {
  grants_[std::move(key)].push_back(std::move(grant));
}

std::vector<std::string> GrantTable::keys() const {
  std::vector<std::string> out;
  out.reserve(grants_.size());
  for (const auto& [key, _] : grants_) out.push_back(key);
  return out;
}

std::vector<const CommandGrant*> GrantTable::matching(std::string_view key, std::string_view webview_label,
                                                      std::string_view window_label,
                                                      bool from_local_origin) const {
  std::vector<const CommandGrant*> out;
  const auto entry = grants_.find(key);
  if (entry == grants_.end()) return out;
  const auto matches = [](const std::vector<std::string>& patterns, std::string_view label) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string& pattern) { return glob_match(pattern, label); });
  };
  for (const CommandGrant& grant : entry->second) {
    // The router knows only whether the page is local, not its URL, so a remote
    // grant can never be checked against its pattern and never matches.
    if (!grant.local || !from_local_origin) continue;
    if (matches(grant.webviews, webview_label) || matches(grant.windows, window_label)) out.push_back(&grant);
  }
  return out;
}

}  // namespace varu

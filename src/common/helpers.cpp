/*
 * Compares and formats group-id lists and finds a name's extension, each in one pass over its
 * input.
 */
#include "common/helpers.h"

#include <algorithm>

namespace tarnwick::common {

bool AreEqualGroups(std::span<const gid_t> first, std::span<const gid_t> second) {
  // The four-iterator form of std::equal makes a length mismatch unequal.
  return std::equal(first.begin(), first.end(), second.begin(), second.end());
}

std::string FormatGroupIds(std::span<const gid_t> groups) {
  std::string text = "[";
  for (size_t i = 0; i < groups.size(); ++i) {
    if (i > 0) text += ' ';
    text += std::to_string(groups[i]);
  }
  text += ']';
  return text;
}

std::string_view GetExtension(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  // A dot before the last slash belongs to a directory: "a.d/file" gives empty, while "x.tar.gz"
  // gives ".gz".
  if (name.find('/', dot) != std::string_view::npos) return {};
  return name.substr(dot);
}

}  // namespace tarnwick::common

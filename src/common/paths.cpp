/*
 * Works on path strings alone: CleanPath rebuilds a path element by element into a new string, and
 * GetDirectoryPart passes its slice through CleanPath; the other functions return slices of their
 * input or a plain join.
 */
#include "common/paths.h"

#include <string>
#include <string_view>

namespace tarnwick::common {
namespace {

// An element ends at a "/" or at the end of the path; testing the size first keeps the index in
// range.
bool isElementEnd(std::string_view path, size_t position) {
  return position == path.size() || path[position] == '/';
}

}  // namespace

std::string CleanPath(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path[0] == '/';
  std::string cleaned;
  cleaned.reserve(path.size());
  // cleaned[0, floor) is never taken back by "..": the root, or leading
  // ".." elements of a relative path.
  size_t floor = 0;
  if (rooted) {
    cleaned.push_back('/');
    floor = 1;
  }
  size_t position = 0;
  while (position < path.size()) {
    // A separator and a "." element are skipped alike.
    if (path[position] == '/' || (path[position] == '.' && isElementEnd(path, position + 1))) {
      ++position;
    } else if (path[position] == '.' && path[position + 1] == '.' &&
               isElementEnd(path, position + 2)) {
      position += 2;
      // Drops the last element: for "/a/b" with floor 1 the cut stops at the slash before b,
      // giving "/a"; for "/a" it stops at the floor, giving "/".
      if (cleaned.size() > floor) {
        size_t cut = cleaned.size() - 1;
        while (cut > floor && cleaned[cut] != '/') --cut;
        cleaned.resize(cut);
      } else if (!rooted) {
        if (!cleaned.empty()) cleaned.push_back('/');
        cleaned.append("..");
        floor = cleaned.size();
      }
    } else {
      // A separator precedes each element but the first, and none is added right after the root's
      // "/".
      if (cleaned.size() > (rooted ? 1U : 0U)) cleaned.push_back('/');
      while (!isElementEnd(path, position)) cleaned.push_back(path[position++]);
    }
  }
  // Everything cancelled, as in "a/..", leaves an empty string.
  if (cleaned.empty()) return ".";
  return cleaned;
}

std::string_view TrimTrailingSlashes(std::string_view path) {
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  return path.substr(0, end);
}

std::string_view GetBaseName(std::string_view path) {
  if (path.empty()) return ".";
  std::string_view trimmed = TrimTrailingSlashes(path);
  if (trimmed == "/") return trimmed;
  size_t slash = trimmed.rfind('/');
  return slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string GetDirectoryPart(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // slash + 1 keeps the "/", so "/x" cleans "/" rather than the empty string, which would give
  // ".".
  return CleanPath(path.substr(0, slash + 1));
}

std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string joined;
  joined.reserve(directory.size() + name.size() + 1);
  joined.append(directory);
  // No "/" follows an empty directory, so the join is just the name.
  if (!joined.empty() && joined.back() != '/') joined.push_back('/');
  joined.append(name);
  return joined;
}

std::string_view GetExtension(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  // A "." inside a directory element, as in "a.d/file", is no extension.
  if (name.find('/', dot) != std::string_view::npos) return {};
  return name.substr(dot);
}

}  // namespace tarnwick::common

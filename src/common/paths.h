#pragma once

#include <string>
#include <string_view>

// Lexical path handling: nothing here asks the file system.
namespace tarnwick::common {

// Lexical cleaning: repeated "/" collapse, "." elements go, an element
// followed by ".." goes with it, ".." at the root stays at the root, and the
// empty path is ".".
std::string CleanPath(std::string_view path);

// The last element once trailing "/" are set aside; "." for the empty path
// and "/" for a path made only of "/".
std::string_view GetBaseName(std::string_view path);

// Everything up to the last "/", cleaned; "." when there is no "/".
std::string GetDirectoryPart(std::string_view path);

// The path without trailing "/", but "/" stays "/".
std::string_view TrimTrailingSlashes(std::string_view path);

// DIRECTORY/NAME without cleaning, for messages that name what was touched.
std::string JoinPath(std::string_view directory, std::string_view name);

// The bytes from the last "." to the end when no "/" follows it; else empty.
std::string_view GetExtension(std::string_view name);

}  // namespace tarnwick::common

#pragma once

#include <string>
#include <string_view>

namespace tarnwick::common {

// The %q form of a text: in double quotes, with backslash escapes for '"',
// '\', control and other unprintable code points, and "\xHH" for each byte
// that is not part of well-formed UTF-8.
std::string Quote(std::string_view text);

}  // namespace tarnwick::common

#pragma once

namespace tarnwick::common {

// True for the code points that %q copies as they are: the general
// categories L, M, N, P and S, and U+0020. Everything else, including the
// other spaces, format characters and unassigned code points, is escaped.
bool IsPrintable(char32_t codePoint);

}  // namespace tarnwick::common

// Lexical path cleaning against a reference that works on a stack of
// elements; the result is also a fixed point of the cleaning.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/paths.h"
#include "fuzzCheck.h"

namespace {

// Splits at each "/" and drops empty and "." elements. A ".." pops the previous real element; with
// nothing to pop it is kept only in a relative path. For example, "a/../../b" gives "../b" and
// "/../b" gives "/b".
std::string referenceClean(std::string_view path) {
  const bool rooted = !path.empty() && path[0] == '/';
  std::vector<std::string_view> elements;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view element = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (element.empty() || element == ".") continue;
    if (element == "..") {
      // A ".." on top of the stack is not cancelled by another "..", so "../.." stays two
      // elements.
      if (!elements.empty() && elements.back() != "..") {
        elements.pop_back();
      } else if (!rooted) {
        elements.push_back(element);
      }
      continue;
    }
    elements.push_back(element);
  }
  std::string cleaned = rooted ? "/" : "";
  for (size_t i = 0; i < elements.size(); ++i) {
    if (i > 0) cleaned += '/';
    cleaned.append(elements[i]);
  }
  // A rooted result is never empty. An empty relative one, as from "" or "a/..", becomes ".".
  return cleaned.empty() ? "." : cleaned;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  const std::string cleaned = tarnwick::common::CleanPath(path);
  FUZZ_CHECK(cleaned == referenceClean(path));
  // Cleaning an already cleaned path must change nothing.
  FUZZ_CHECK(tarnwick::common::CleanPath(cleaned) == cleaned);
  return 0;
}

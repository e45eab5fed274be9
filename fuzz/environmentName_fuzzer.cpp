// The environment-name test against the pattern itself, run by std::regex.
#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>
#include <string_view>

#include "common/environment.h"
#include "fuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // libstdc++'s regex recurses once per character; long inputs add nothing.
  if (size > 512) return 0;
  static const std::regex pattern("^[A-Za-z_][A-Za-z0-9_]*$");
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  const bool expected = std::regex_search(name.begin(), name.end(), pattern);
  FUZZ_CHECK(tarnwick::common::IsPosixEnvVarName(name) == expected);
  return 0;
}

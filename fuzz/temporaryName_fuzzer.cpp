// The temporary name: at most 250 bytes, cut from the front of the base
// name, and the extension kept, or else the check would end the process.
// The name is only asked for when that check cannot fire, which is
// predicted from the rules; the extension test itself is compared with a
// reference on every input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/paths.h"
#include "common/temporaryFile.h"
#include "fuzzCheck.h"

namespace {

constexpr size_t kNameLimit = 250;

// Scans from the end: a "/" before any "." means no extension.
std::string_view referenceExtension(std::string_view name) {
  for (size_t i = name.size(); i-- > 0;) {
    if (name[i] == '/') return {};
    if (name[i] == '.') return name.substr(i);
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int64_t nanoseconds = 0;
  const size_t clockBytes = size < sizeof nanoseconds ? size : sizeof nanoseconds;
  if (clockBytes > 0) std::memcpy(&nanoseconds, data, clockBytes);
  const std::string_view base(reinterpret_cast<const char*>(data) + clockBytes,
                              size - clockBytes);

  FUZZ_CHECK(tarnwick::common::GetExtension(base) == referenceExtension(base));

  const std::string fixed = ".temp." + std::to_string(nanoseconds) + ".";
  std::string expected = fixed + std::string(base);
  if (expected.size() > kNameLimit) {
    expected = fixed + std::string(base.substr(expected.size() - kNameLimit));
  }
  FUZZ_CHECK(tarnwick::common::GetExtension(expected) == referenceExtension(expected));
  const std::string_view extension = referenceExtension(base);
  if (!extension.empty() && referenceExtension(expected) != extension) return 0;

  const std::string name = tarnwick::common::GetTemporaryFileName(base, nanoseconds);
  FUZZ_CHECK(name.size() <= kNameLimit);
  FUZZ_CHECK(name == expected);
  return 0;
}

#include "common/printable.h"

#include <algorithm>
#include <iterator>

namespace tarnwick::common {
namespace {

struct CodePointRange {
  char32_t First;
  char32_t Last;
};

constexpr CodePointRange kPrintableRanges[] = {
#include "common/printableTable.inc"
};

constexpr bool isSortedAndDisjoint() {
  for (size_t i = 0; i < std::size(kPrintableRanges); ++i) {
    if (kPrintableRanges[i].First > kPrintableRanges[i].Last) return false;
    if (i > 0 && kPrintableRanges[i - 1].Last >= kPrintableRanges[i].First) return false;
  }
  return true;
}
static_assert(isSortedAndDisjoint(), "the binary search needs sorted, disjoint ranges");

}  // namespace

bool IsPrintable(char32_t codePoint) {
  if (codePoint >= 0x20 && codePoint < 0x7f) return true;
  // The first range that ends at or after the code point is the only one
  // that can hold it.
  const auto* range = std::lower_bound(
      std::begin(kPrintableRanges), std::end(kPrintableRanges), codePoint,
      [](const CodePointRange& candidate, char32_t value) { return candidate.Last < value; });
  return range != std::end(kPrintableRanges) && range->First <= codePoint;
}

}  // namespace tarnwick::common

/*
 * Builds a mode_t from the value's two's-complement bits: the low nine kept, three chosen high
 * bits mapped onto the special flags.
 */
#include "common/modeWord.h"

#include <sys/stat.h>

namespace tarnwick::common {

mode_t ToModeWord(int64_t value) {
  const auto bits = static_cast<uint64_t>(value);
  auto mode = static_cast<mode_t>(bits & 0777);
  if ((bits & (uint64_t{1} << 23)) != 0) mode |= S_ISUID;
  if ((bits & (uint64_t{1} << 22)) != 0) mode |= S_ISGID;
  if ((bits & (uint64_t{1} << 20)) != 0) mode |= S_ISVTX;
  return mode;
}

}  // namespace tarnwick::common

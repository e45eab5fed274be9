#pragma once

#include <sys/types.h>

#include <cstdint>

namespace tarnwick::common {

// The file mode of a -mode value: bits 0 to 8 are the permission bits, bit 23
// is set-user-ID, bit 22 set-group-ID and bit 20 the sticky bit; every other
// bit, 01000, 02000 and 04000 included, is ignored.
mode_t ToModeWord(int64_t value);

}  // namespace tarnwick::common

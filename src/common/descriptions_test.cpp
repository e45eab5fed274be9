#include "common/descriptions.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace tarnwick::common {
namespace {

// The texts the C library gives without a locale's translation; null where
// it has none. A C library older than 2.32 lacks the calls, and there the
// locale-dependent ones serve (tarnwick never sets a locale, so they are the
// C locale's).
const char* libraryErrnoText(int errnum) {
#if __GLIBC_PREREQ(2, 32)
  return strerrordesc_np(errnum);
#else
  const char* text = strerror(errnum);
  return std::strncmp(text, "Unknown error", 13) == 0 ? nullptr : text;
#endif
}

const char* librarySignalText(int signal) {
#if __GLIBC_PREREQ(2, 32)
  return sigdescr_np(signal);
#else
  const char* text = strsignal(signal);
  bool unnamed = std::strncmp(text, "Unknown signal", 14) == 0 ||
                 std::strncmp(text, "Real-time signal", 16) == 0;
  return unnamed ? nullptr : text;
#endif
}

std::string orNull(const char* text) { return text == nullptr ? "(null)" : text; }

// Every errno a failed call can carry, the numbers without one between them,
// and whatever lies beyond.
TEST(Descriptions, ErrnoTextsAreTheLibrarys) {
  for (int errnum = -1; errnum <= 4096; ++errnum) {
    EXPECT_EQ(orNull(ErrnoDescription(errnum)), orNull(libraryErrnoText(errnum))) << errnum;
  }
  for (int errnum : {INT_MIN, INT_MAX}) EXPECT_EQ(ErrnoDescription(errnum), nullptr);
}

// Every number a wait status can report as the signal that ended a child,
// the real-time signals among them.
TEST(Descriptions, SignalTextsAreTheLibrarys) {
  for (int signal = 0; signal <= 127; ++signal) {
    EXPECT_EQ(orNull(SignalDescription(signal)), orNull(librarySignalText(signal))) << signal;
  }
}

}  // namespace
}  // namespace tarnwick::common

#pragma once

#include <cstdio>
#include <cstdlib>

// A property that does not hold ends the run through abort(), which
// libFuzzer reports as a crash, keeping the input as an artifact.
#define FUZZ_CHECK(condition)                                                         \
  do {                                                                                \
    if (!(condition)) {                                                               \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                   \
    }                                                                                 \
  } while (false)

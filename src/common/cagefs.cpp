/*
 * Moves the calling process into its user's LVE and then into the cage by loading liblve.so.0 at
 * run time and calling its C functions through DynamicLibrary. CageFsEnter runs lve_enter first
 * and cagefs_enter second, and each opens the library on its own; uid 0 skips both. A failure to
 * load the library or a symbol, or to enter the LVE, prints a plain line and ends the process with
 * status 1. Cage results come back as codes that CageFsEnter turns into an Error.
 */
#include "common/cagefs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/dynamicLibrary.h"

namespace tarnwick::common {
namespace {

constexpr int kConfinementFailure = 1;
constexpr int kLveEnterFlags = 4;
constexpr size_t kJailErrorSize = 8192;

using InitLve = void*(void* (*)(size_t), void (*)(void*));
using LveEnterFlags = int(void*, uint32_t, uint32_t*, int);
using DestroyLve = int(void*);
using Jail = int(passwd*, char*);

[[noreturn]] void exitPlain(const std::string& line) {
  WritePlain(line);
  std::exit(kConfinementFailure);
}

std::string pid() { return std::to_string(getpid()); }

// The opened library; ends the process if it does not open.
void* lve_dlopen() {
  // RTLD_LAZY resolves functions at their first call; when loading fails, dlerror's text is
  // printed, or an empty text if it gives none.
  void* handle = dlopen("liblve.so.0", RTLD_LAZY);
  if (handle == nullptr) {
    const char* text = dlerror();
    exitPlain(std::string("unable to load liblve: ") + (text == nullptr ? "" : text) + "\n");
  }
  return handle;
}

// 0, or the process has ended.
int32_t lve_enter(uint32_t uid) {
  if (uid == 0) return 0;
  DynamicLibrary library(lve_dlopen());
  std::string error;

  auto* enterFlags = library.Symbol<LveEnterFlags>("lve_enter_flags", error);
  if (!error.empty()) exitPlain("liblve load problem: " + error + "\n");
  auto* initLve = library.Symbol<InitLve>("init_lve", error);
  if (!error.empty()) exitPlain("liblve load problem: " + error + "\n");

  void* lve = initLve(std::malloc, std::free);
  if (lve == nullptr) exitPlain("Unable to initialize LVE\n");

  uint32_t cookie = 0;
  // -1 ends the process with the "already inside" line and any other nonzero result ends it with
  // the "wasn't completed" line, so only 0 returns.
  int result = enterFlags(lve, uid, &cookie, kLveEnterFlags);
  if (result == 0) {
    auto* destroyLve = library.Symbol<DestroyLve>("destroy_lve", error);
    // This one line has no newline of its own.
    if (!error.empty()) exitPlain("liblve load problem: " + error);
    destroyLve(lve);
    return 0;
  }
  if (result == -1) {
    exitPlain("Process " + pid() + " already inside LVE[" + std::to_string(uid) + "]\n");
  }
  exitPlain("Moving process " + pid() + " to LVE[" + std::to_string(uid) + "] wasn't completed\n");
}

// 0 inside CageFS (and for uid 0), 2 when disabled for the user, -1 on failure.
int32_t cagefs_enter(uint32_t uid) {
  if (uid == 0) return 0;
  DynamicLibrary library(lve_dlopen());
  std::string error;

  auto* jail = library.Symbol<Jail>("jail", error);
  if (!error.empty()) {
    library.Close();
    exitPlain("liblve load problem: " + error + "\n");
  }

  // The buffer is zeroed so that whatever jail writes, or nothing at all, reads as a terminated
  // string; the last byte is forced to zero again before printing.
  char errorBuffer[kJailErrorSize];
  std::memset(errorBuffer, 0, sizeof errorBuffer);
  passwd* entry = getpwuid(uid);
  if (entry == nullptr) {
    // The account vanished since it was vetted; jail must not get a null entry.
    library.Close();
    WritePlain("Moving process " + pid() + " into CageFS[" + std::to_string(uid) +
               "] hasn't been completed: user with uid " + std::to_string(uid) + " not found\n");
    return -1;
  }
  int result = jail(entry, errorBuffer);
  library.Close();

  // From jail, 1 maps to 0 (entered) and 0 maps to 2 (disabled); any other value prints the
  // buffer's text and maps to -1.
  if (result == 1) return 0;
  if (result == 0) return 2;
  errorBuffer[kJailErrorSize - 1] = '\0';
  WritePlain("Moving process " + pid() + " into CageFS[" + std::to_string(uid) +
             "] hasn't been completed: " + errorBuffer + "\n");
  return -1;
}

}  // namespace

// The LVE result needs no check, because lve_enter returns 0 or ends the process. For the cage, 2
// becomes the disabled error and -1 the generic one, and cagefs_enter has already printed its own
// line.
MaybeError CageFsEnter(uid_t uid) {
  lve_enter(uid);
  int32_t result = cagefs_enter(uid);
  if (result == 0) return std::nullopt;
  if (result == 2) {
    return Error("CageFS is disabled for uid " + std::to_string(uid) + ": cage was not entered");
  }
  return Error("failed to enter CageFS for uid " + std::to_string(uid));
}

}  // namespace tarnwick::common

#include "common/signals.h"

#include <signal.h>

namespace tarnwick::common {
namespace {

void ignoreSignal(int /*signal*/) {}

}  // namespace

void CatchFileSizeLimitSignal() {
  // A handler rather than SIG_IGN: a caught signal returns to its default in
  // every program started later, an ignored one would stay ignored there.
  struct sigaction action {};
  action.sa_handler = ignoreSignal;
  sigemptyset(&action.sa_mask);
  (void)sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace tarnwick::common

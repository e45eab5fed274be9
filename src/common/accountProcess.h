#pragma once

#include "common/errors.h"

// The request's two processes. The one the caller started stays the
// caller's: it takes the caller's own ids, keeps CAP_KILL alone, answers the
// account's process and ends as that one ended. The account's process, its
// child, does the work. The account may signal its own process but never the
// caller's, so the caller can always end the request.
namespace tarnwick::common {

// Forks the account's process and returns in it, armed to die with the
// caller's process. In the caller's process it never returns. An error means
// that nothing was forked, or that the caller's process could not take the
// caller's ids; in both cases nothing has been done as the account.
MaybeError SplitOffAccountProcess();

// In the account's process, after each change of its effective ids: arms
// the parent-death signal again and ends the process at once if the
// caller's process is gone. Does nothing where there was no split.
void ArmParentDeathSignal();

// Before a replacement is committed: asks the caller's process whether to go
// ahead. An error when it has gone, as it has once the caller killed it.
// Always a yes where there was no split (root's own operations).
MaybeError AwaitGoAhead();

}  // namespace tarnwick::common

#pragma once

// Signal dispositions for a process that must clean up after a failure.
namespace tarnwick::common {

// Turns the SIGXFSZ of a write beyond the caller's file-size limit into a
// write that fails with EFBIG, so that the writer removes its temporary and
// reports the failure instead of being ended half-way.
void CatchFileSizeLimitSignal();

}  // namespace tarnwick::common

#pragma once

// The system's descriptions of error numbers and signals, as the C library
// words them in the C locale ("No such file or directory", "Killed").
namespace tarnwick::common {

// Null for a number without a description of its own.
const char* ErrnoDescription(int errnum);

// Null for a number without a description of its own, the real-time signals
// among them.
const char* SignalDescription(int signal);

}  // namespace tarnwick::common

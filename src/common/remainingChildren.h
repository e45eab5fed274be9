#pragma once

// What a started program leaves behind. A process that has made itself a
// child subreaper inherits every orphan among its descendants, also those
// that left its process group or session; this ends them.
namespace tarnwick::common {

// SIGKILLs and reaps every child this process has, again and again, until
// it has none left. Only this process's own children are signalled, and
// only before they are reaped, so no pid can have been reused by then.
// Returns at once when /proc cannot be read.
void EndRemainingChildren();

}  // namespace tarnwick::common

#pragma once

#include <string>
#include <vector>

#include "common/errors.h"

// Starting a program as a child that shares our three standard streams.
namespace tarnwick::common {

// Keeps, for each name (the text before the first "="), only its last entry;
// the survivors stay in list order.
std::vector<std::string> DeduplicateEnvironment(const std::vector<std::string>& environment);

// "exit status N", or "signal: NAME" with " (core dumped)" when a core was
// written, for a status as waitpid reports it.
std::string DescribeWaitStatus(int status);

// Starts program (an absolute path, no PATH search) with exactly arguments
// and environment, in workingDirectory, in a session of its own, and waits
// for it. The child starts with every signal at its default and nothing
// blocked, and gets parentDeathSignal should this process end before it.
// This process becomes a child subreaper, and once the child has ended,
// every process that it left behind is ended too. Yields the child's wait
// status; an error when it could not be started: "chdir DIR: reason" or
// "fork/exec PROGRAM: reason". The process itself stays in workingDirectory
// afterwards.
Result<int> RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment,
                       const std::string& workingDirectory, int parentDeathSignal);

}  // namespace tarnwick::common

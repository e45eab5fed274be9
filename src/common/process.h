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
// and environment, in workingDirectory, and waits for it. The child starts
// with every signal at its default disposition and nothing blocked. Success
// means it exited with 0; otherwise the error's text tells what happened:
// "chdir DIR: reason", "fork/exec PROGRAM: reason" or DescribeWaitStatus.
// The process itself stays in workingDirectory afterwards.
MaybeError RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment,
                      const std::string& workingDirectory);

}  // namespace tarnwick::common

#include "operations/user/runWpCli.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>

#include "common/bypassedArguments.h"
#include "common/errors.h"
#include "common/process.h"
#include "common/users.h"
#include "common/validators.h"
#include "operations/user/operations.h"

namespace tarnwick::operations::user {
namespace {

// The limiter's own status for a run that it ended.
constexpr int kTimedOut = 124;

// A run that outlived its limit and the grace is SIGKILLed by the limiter
// together with its process group, the limiter included. That run, too, was
// ended by its limiter and is reported as the limiter reports one ended by
// its SIGTERM.
std::string describeEnd(int status, const WpCliCommand& command,
                        std::chrono::steady_clock::duration took) {
  const bool limited = command.Program == kTimeLimiter && command.Limit > 0;
  if (limited && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL &&
      took >= std::chrono::seconds(command.Limit + kTimeLimitGrace)) {
    return "exit status " + std::to_string(kTimedOut);
  }
  return common::DescribeWaitStatus(status);
}

}  // namespace

WpCliCommand ComposeWpCliCommand(const common::Parameters& parameters,
                                 const std::vector<std::string>& bypassed) {
  const int64_t limit = parameters.PhpMaxExecutionTime;
  WpCliCommand command;
  std::vector<std::string>& list = command.Arguments;
  if (limit != 0) {
    command.Program = kTimeLimiter;
    command.Limit = limit;
    // The SIGKILL after the grace holds even for PHP that ignores SIGTERM,
    // and even when tarnwick is gone.
    list = {kTimeLimiter, "--kill-after=" + std::to_string(kTimeLimitGrace), "--",
            std::to_string(limit)};
  } else {
    command.Program = kPhpWrapper;
  }
  list.emplace_back(kPhpWrapper);
  // The wrapper takes this one for itself; PHP never sees it.
  if (!parameters.EaReferenceDir.empty()) list.push_back("--ea-reference-dir=" + parameters.EaReferenceDir);
  list.insert(list.end(), {"-r", std::string("require '") + kWpCliEntryScript + "';",
                           "-d", "safe_mode=off", "-d", "display_errors=on",
                           "-d", "opcache.enable_cli=off", "-d", "open_basedir="});
  if (!parameters.PhpErrorReporting.empty()) {
    list.insert(list.end(), {"-d", "error_reporting=" + parameters.PhpErrorReporting});
  }
  if (limit != 0) list.insert(list.end(), {"-d", "max_execution_time=" + std::to_string(limit)});
  // The "--" ends PHP's options; the rest is the entry script's.
  list.insert(list.end(), {"--no-header", "--", "--no-color", "--path=" + parameters.WorkingDirectory});
  list.insert(list.end(), bypassed.begin(), bypassed.end());
  return command;
}

int RunWpCli::Run(Context& context) const {
  const common::Parameters& parameters = context.GetParameters();

  if (!parameters.PhpErrorReporting.empty()) {
    if (common::MaybeError error = common::ValidatePhpErrorReporting(parameters.PhpErrorReporting)) {
      context.ReportError("InvalidPhpErrorReporting", error->Message());
      return context.Exit();
    }
  }

  const std::string& workingDirectory = context.GetWorkingDirectory();
  if (workingDirectory.empty()) {
    context.ReportError("ParameterRequired",
                        common::GetErrorMessageParameterRequired("work-dir", GetName()));
    return context.Exit();
  }

  auto bypassed = common::GetBypassedArguments(context.GetArguments());
  if (!bypassed.Ok()) {
    common::WriteError("FailedToComposeArgumentsForWpCli", bypassed.GetError());
    return common::kExitFailure;
  }

  if (!parameters.EaReferenceDir.empty()) {
    if (common::MaybeError error = common::ValidatePhpReferenceDir(parameters.EaReferenceDir)) {
      context.ReportError("InvalidPhpReferenceDir", error->Message());
      return context.Exit();
    }
  }

  const WpCliCommand command = ComposeWpCliCommand(parameters, bypassed.Value());

  auto user = common::GetUser(context.GetUserName());
  if (!user.Ok()) {
    common::WriteError("FailedToGetUserHomeDirectory", user.GetError());
    return common::kExitFailure;
  }

  // The account's HOME replaces one that the caller preserved.
  std::vector<std::string> environment = context.GetAllEnvironment();
  environment.push_back("HOME=" + user.Value().HomeDir);

  // Should this process be killed, PHP goes with it; the limiter is told
  // to end its run at once, which it does within its grace.
  const int parentDeathSignal = command.Program == kTimeLimiter ? SIGTERM : SIGKILL;
  const auto started = std::chrono::steady_clock::now();
  auto status = common::RunProcess(command.Program, command.Arguments,
                                   common::DeduplicateEnvironment(environment), workingDirectory,
                                   parentDeathSignal);
  if (!status.Ok()) {
    common::WriteError("FailedToExecuteWpCliCommand", status.GetError());
    return common::kExitFailure;
  }
  if (status.Value() != 0) {
    const auto took = std::chrono::steady_clock::now() - started;
    common::WriteError("FailedToExecuteWpCliCommand",
                            common::Error(describeEnd(status.Value(), command, took)));
    return common::kExitFailure;
  }
  return common::kExitSuccess;
}

}  // namespace tarnwick::operations::user

#include "operations/user/runWpCli.h"

#include "common/bypassedArguments.h"
#include "common/errors.h"
#include "common/process.h"
#include "common/users.h"
#include "common/validators.h"
#include "operations/user/operations.h"

namespace tarnwick::operations::user {

WpCliCommand ComposeWpCliCommand(const common::Parameters& parameters,
                                 const std::vector<std::string>& bypassed) {
  const int64_t limit = parameters.PhpMaxExecutionTime;
  WpCliCommand command;
  std::vector<std::string>& list = command.Arguments;
  if (limit != 0) {
    command.Program = kTimeLimiter;
    list = {kTimeLimiter, "--", std::to_string(limit)};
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

  if (common::MaybeError error =
          common::RunProcess(command.Program, command.Arguments,
                             common::DeduplicateEnvironment(environment), workingDirectory)) {
    common::WriteError("FailedToExecuteWpCliCommand", *error);
    return common::kExitFailure;
  }
  return common::kExitSuccess;
}

}  // namespace tarnwick::operations::user

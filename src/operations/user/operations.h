/*
 * Declares the operations that run as the hosting account. Each one is a final Operation whose
 * GetName returns a fixed string literal and whose Run takes the shared Context and returns an
 * exit status; each Run is defined in its own source file. A local macro stamps out the classes
 * and is undefined right after, so it does not reach any file that includes this header.
 */
#pragma once

#include <string_view>

#include "operations/context.h"
#include "operations/operation.h"

// The operations that run as the hosting account, after the identity switch.
namespace tarnwick::operations::user {

#define TARNWICK_USER_OPERATION(Type, name)                          \
  class Type final : public Operation {                              \
   public:                                                           \
    std::string_view GetName() const override { return name; }      \
    int Run(Context& context) const override;                        \
  };

TARNWICK_USER_OPERATION(Chmod, "chmod")
TARNWICK_USER_OPERATION(CreateDirectory, "create-directory")
TARNWICK_USER_OPERATION(CreateFile, "create-file")
TARNWICK_USER_OPERATION(FileMode, "file-mode")
TARNWICK_USER_OPERATION(IsExist, "is-exist")
TARNWICK_USER_OPERATION(List, "list")
TARNWICK_USER_OPERATION(ReadFile, "read-file")
TARNWICK_USER_OPERATION(Remove, "remove")
TARNWICK_USER_OPERATION(RunWpCli, "run-wp-cli")
TARNWICK_USER_OPERATION(Touch, "touch")
TARNWICK_USER_OPERATION(FileSize, "file-size")
TARNWICK_USER_OPERATION(SitekeepIdentifierRead, "read-sitekeep-identifier")
TARNWICK_USER_OPERATION(SitekeepIdentifierWrite, "write-sitekeep-identifier")

#undef TARNWICK_USER_OPERATION

}  // namespace tarnwick::operations::user

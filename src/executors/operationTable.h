#pragma once

#include <span>
#include <string_view>

#include "common/errors.h"
#include "operations/operation.h"

namespace tarnwick::executors {

using OperationTable = std::span<const operations::Operation* const>;

// The operations run as root with group 0, when no account is named.
OperationTable GetPrivilegedOperations();

// The operations run as the account.
OperationTable GetUserOperations();

// The first entry whose name equals name byte for byte.
common::Result<const operations::Operation*> FindOperation(std::string_view name,
                                                           OperationTable table);

}  // namespace tarnwick::executors

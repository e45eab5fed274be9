#pragma once

#include <span>
#include <string_view>

#include "common/errors.h"
#include "operations/operation.h"

namespace tarnwick::executors {

using OperationTable = std::span<const operations::Operation* const>;

// The first entry whose name equals name byte for byte.
common::Result<const operations::Operation*> findOperation(std::string_view name,
                                                           OperationTable table);

}  // namespace tarnwick::executors

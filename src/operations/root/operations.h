#pragma once

#include <string_view>

#include "operations/context.h"
#include "operations/operation.h"

// The operations that run as root with group 0, when no account is named.
namespace tarnwick::operations::root {

class SitekeepIdentifierRead final : public Operation {
 public:
  std::string_view GetName() const override { return "read-sitekeep-identifier"; }
  int Run(Context& context) const override;
};

class SitekeepIdentifierWrite final : public Operation {
 public:
  std::string_view GetName() const override { return "write-sitekeep-identifier"; }
  int Run(Context& context) const override;
};

}  // namespace tarnwick::operations::root

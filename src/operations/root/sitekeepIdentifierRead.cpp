#include "operations/sitekeepIdentifier.h"
#include "operations/root/operations.h"

namespace tarnwick::operations::root {

// The caller's pipe stays as it is: grown by root, it would escape the
// caller's own pipe allowance.
int SitekeepIdentifierRead::Run(Context& /*context*/) const {
  return ReadSitekeepIdentifier("root", common::PipeGrowth::kNone);
}

}  // namespace tarnwick::operations::root

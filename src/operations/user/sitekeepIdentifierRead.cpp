/*
 * Reads the account's sitekeep identifier by handing the context's user name to
 * ReadSitekeepIdentifier.
 */
#include "operations/sitekeepIdentifier.h"
#include "operations/user/operations.h"

namespace tarnwick::operations::user {

int SitekeepIdentifierRead::Run(Context& context) const {
  return ReadSitekeepIdentifier(context.GetUserName(), common::PipeGrowth::kToFit);
}

}  // namespace tarnwick::operations::user

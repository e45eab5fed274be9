#include "operations/helpers/sitekeepIdentifier.h"
#include "operations/user/operations.h"

namespace tarnwick::operations::user {

int SitekeepIdentifierRead::Run(Context& context) const {
  return helpers::SitekeepIdentifierRead(context.GetUserName(), common::PipeGrowth::kToFit);
}

}  // namespace tarnwick::operations::user

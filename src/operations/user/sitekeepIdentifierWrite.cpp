#include <unistd.h>

#include "operations/helpers/sitekeepIdentifier.h"
#include "operations/user/operations.h"

namespace tarnwick::operations::user {

int SitekeepIdentifierWrite::Run(Context& context) const {
  return helpers::SitekeepIdentifierWrite(context.GetUserName(), STDIN_FILENO);
}

}  // namespace tarnwick::operations::user

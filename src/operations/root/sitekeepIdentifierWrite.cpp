#include <unistd.h>

#include "operations/helpers/sitekeepIdentifier.h"
#include "operations/root/operations.h"

namespace tarnwick::operations::root {

int SitekeepIdentifierWrite::Run(Context& /*context*/) const {
  return helpers::SitekeepIdentifierWrite("root", STDIN_FILENO);
}

}  // namespace tarnwick::operations::root

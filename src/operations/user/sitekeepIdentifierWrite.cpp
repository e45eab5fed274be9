/*
 * Writes the account's sitekeep identifier from standard input by handing the context's user name
 * to WriteSitekeepIdentifier.
 */
#include <unistd.h>

#include "operations/sitekeepIdentifier.h"
#include "operations/user/operations.h"

namespace tarnwick::operations::user {

int SitekeepIdentifierWrite::Run(Context& context) const {
  return WriteSitekeepIdentifier(context.GetUserName(), STDIN_FILENO);
}

}  // namespace tarnwick::operations::user

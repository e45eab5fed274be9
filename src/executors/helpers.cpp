/*
 * Finds an operation by name in a given table, scanning in table order and returning the first
 * entry whose name matches.
 */
#include "executors/helpers.h"

#include <string>

namespace tarnwick::executors {

common::Result<const operations::Operation*> findOperation(std::string_view name,
                                                           OperationTable table) {
  for (const operations::Operation* operation : table) {
    if (operation->GetName() == name) return operation;
  }
  // When no entry matches, the result is an error that quotes the name it was given.
  return common::Error("unknown operation provided: " + std::string(name));
}

}  // namespace tarnwick::executors

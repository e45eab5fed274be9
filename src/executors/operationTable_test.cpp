#include "executors/operationTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "common/commandLine.h"

namespace tarnwick::executors {
namespace {

using Names = std::vector<std::string>;

Names namesOf(OperationTable table) {
  Names names;
  for (const operations::Operation* operation : table) names.emplace_back(operation->GetName());
  return names;
}

// The names after "One of: " in the usage listing, as it spells them.
Names namesInUsage() {
  const std::string listing = common::UsageListing("tarnwick");
  constexpr std::string_view kIntro = "One of: ";
  const size_t start = listing.find(kIntro) + kIntro.size();
  std::string_view list(listing);
  list = list.substr(start, listing.find('\n', start) - start);
  Names names;
  for (size_t comma; (comma = list.find(", ")) != std::string_view::npos;
       list.remove_prefix(comma + 2)) {
    names.emplace_back(list.substr(0, comma));
  }
  names.emplace_back(list);
  return names;
}

// The usage offers every account operation, in byte order, except the
// identifier file's pair, which root has as well and only the product uses.
TEST(OperationTable, UsageListsTheAccountOperationsThatRootLacks) {
  const Names privileged = namesOf(GetPrivilegedOperations());
  Names offered;
  for (const std::string& name : namesOf(GetUserOperations())) {
    if (std::find(privileged.begin(), privileged.end(), name) == privileged.end()) {
      offered.push_back(name);
    }
  }
  std::sort(offered.begin(), offered.end());
  EXPECT_EQ(namesInUsage(), offered);
}

}  // namespace
}  // namespace tarnwick::executors

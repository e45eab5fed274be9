/*
 * Builds the two fixed tables of operations from constant objects set up at compile time, and
 * looks names up in either table. One table is run as root and the other as an account. The
 * executors pick a table: when no account is named, the privileged table is used. Each lookup
 * scans its table in order, so the first entry with a matching name wins.
 */
#include "executors/operationTable.h"

#include <string>

#include "operations/root/operations.h"
#include "operations/user/operations.h"

namespace tarnwick::executors {
namespace {

namespace root = operations::root;
namespace user = operations::user;

// constinit makes these objects exist before any code runs, so the spans handed out below never
// point at objects not yet constructed.
constinit const root::SitekeepIdentifierRead kRootSitekeepIdentifierRead;
constinit const root::SitekeepIdentifierWrite kRootSitekeepIdentifierWrite;

// The array's order is the order FindOperation scans. The two names here differ, so the order does
// not change which entry a lookup finds.
constexpr const operations::Operation* kPrivilegedOperations[] = {
    &kRootSitekeepIdentifierRead,
    &kRootSitekeepIdentifierWrite,
};

constinit const user::Chmod kChmod;
constinit const user::CreateDirectory kCreateDirectory;
constinit const user::CreateFile kCreateFile;
constinit const user::FileMode kFileMode;
constinit const user::IsExist kIsExist;
constinit const user::List kList;
constinit const user::ReadFile kReadFile;
constinit const user::Remove kRemove;
constinit const user::RunWpCli kRunWpCli;
constinit const user::Touch kTouch;
constinit const user::FileSize kFileSize;
constinit const user::SitekeepIdentifierRead kSitekeepIdentifierRead;
constinit const user::SitekeepIdentifierWrite kSitekeepIdentifierWrite;

// Each executor searches only its own table, so a name may appear in both tables without
// ambiguity.
constexpr const operations::Operation* kUserOperations[] = {
    &kChmod,    &kCreateDirectory, &kCreateFile, &kFileMode,
    &kIsExist,  &kList,            &kReadFile,   &kRemove,
    &kRunWpCli, &kTouch,           &kFileSize,   &kSitekeepIdentifierRead,
    &kSitekeepIdentifierWrite,
};

}  // namespace

// The array converts to a span over static storage, which stays valid for the whole run.
OperationTable GetPrivilegedOperations() { return kPrivilegedOperations; }

OperationTable GetUserOperations() { return kUserOperations; }

common::Result<const operations::Operation*> FindOperation(std::string_view name,
                                                           OperationTable table) {
  for (const operations::Operation* operation : table) {
    if (operation->GetName() == name) return operation;
  }
  return common::Error("unknown operation provided: " + std::string(name));
}

}  // namespace tarnwick::executors

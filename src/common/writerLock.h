#pragma once

#include <string_view>

#include "common/errors.h"
#include "common/fd.h"

namespace tarnwick::common {

// Whether name is ".temp.DIGITS.BASE": a temporary of the writer for a
// target named BASE, one short enough to be used whole.
bool IsTemporaryNameOf(std::string_view name, std::string_view base);

// Makes the writers of path run one at a time: takes an exclusive lock on
// the directory that holds path, waiting while another writer holds it, and
// then removes the temporaries of path that writers killed between naming
// them and the rename left there. The lock lasts as long as the descriptor;
// none is taken, and none needed, when the directory cannot be opened.
// "CALL DIRECTORY: ..." on failure; nothing is written.
Result<UniqueFd> LockWriters(std::string_view path);

}  // namespace tarnwick::common

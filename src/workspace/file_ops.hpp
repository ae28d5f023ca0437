#pragma once

#include <filesystem>
#include <optional>

#include "platform/trash.hpp"
#include "util/result.hpp"
#include "workspace/file_op.hpp"

namespace oak::workspace {

// Carries out the dialog's pending operation with its typed name, trimmed of
// white space:
//   NewFile    an empty file at target/name (folders above are not made),
//   NewFolder  the folder target/name (and target, if it is missing),
//   Rename     target renamed to name within its own folder.
// The name is one entry of that folder: an empty name, ".", "..", or one
// holding "/" or a NUL byte is refused with an error coded invalid_argument
// ("Not a name: \"../x.rs\" — a name may not contain \"/\""), and nothing
// changes. No operation overwrites, empties or replaces an existing entry:
// that is an error saying it already exists. Gives the path made or renamed
// to, or none when there was nothing to do (a rename of a path
// without parent or to its own name).
Result<std::optional<std::filesystem::path>> apply_file_op(const FileOpState& state);

// The tree's delete: the entry goes to the user's trash, never straight off
// the disk. Gives where it went.
Result<std::filesystem::path> delete_entry(const std::filesystem::path& entry,
                                           const platform::TrashEnvironment& env);

}  // namespace oak::workspace

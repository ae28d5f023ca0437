#pragma once

#include <string>

#include "util/shared_cell.hpp"
#include "workspace/file_op.hpp"
#include "workspace/tree_cache.hpp"

namespace oak::workspace {

// The "File Operation" window while a new file, new folder or rename is
// pending; carries it out on "OK". What went wrong goes to `status`.
void handle_file_ops(const SharedCell<FileOpState>& file_op, TreeCache& tree_cache,
                     const SharedCell<std::string>& status);

}  // namespace oak::workspace

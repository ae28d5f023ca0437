#pragma once

#include <filesystem>
#include <string>

#include "util/result.hpp"

// Pieces shared by the trash of each system.
namespace oak::platform::trash_detail {

// `entry` as an absolute path that ends in its own name: folders above it are
// resolved (so the recorded origin stays valid), the entry itself is not, so
// a link is trashed as a link.
Result<std::filesystem::path> trash_subject(const std::filesystem::path& entry);

// The `n`-th candidate name for `name` in a trash (n = 1 is the name itself):
// "main.rs" → "main.2.rs", a folder "proj" → "proj.2".
std::string numbered_name(const std::string& name, int n, bool is_folder);

// "<what>: <system error text>" for errno `err`.
Error system_error(const std::string& what, int err);

}  // namespace oak::platform::trash_detail

#pragma once

#include <filesystem>
#include <string>

namespace oak::workspace {

// The final component of `p` as text (invalid UTF-8 replaced by U+FFFD);
// empty when `p` has none (".", "/", "a/..").
std::string entry_name(const std::filesystem::path& p);

// The row label of a file: its name behind "📝 " for the extension "rs" and
// "📦 " for "toml", compared exactly. The extension follows the last dot of
// the name unless that dot is the first character; one that is not valid
// UTF-8 counts as none.
std::string file_label(const std::filesystem::path& file);

}  // namespace oak::workspace

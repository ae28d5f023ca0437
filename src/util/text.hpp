#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace oak {

// Bytes decoded as UTF-8, every invalid sequence replaced by U+FFFD (one per
// maximal invalid subpart, as the Unicode standard recommends).
std::string utf8_lossy(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

// A path as text for display, invalid UTF-8 replaced by U+FFFD.
std::string path_display(const std::filesystem::path& path);

// The path between double quotes, with quotes, backslashes and control
// characters escaped: how paths appear in messages on standard output.
std::string quoted_path(const std::filesystem::path& path);

// Unicode White_Space trimmed from both ends.
std::string_view trim_unicode_whitespace(std::string_view text);

// Unicode lower-case mapping of UTF-8 text (for case-insensitive word tests).
std::string to_lower_unicode(std::string_view text);

}  // namespace oak

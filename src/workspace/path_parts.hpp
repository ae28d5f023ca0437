#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace oak::workspace {

// The components of `p` as a walk of the file system sees them: repeated
// separators and a trailing separator give no element, and "." survives only
// as the first element of a relative path.
std::vector<std::filesystem::path> components_of(const std::filesystem::path& p);

// The final component when it names an entry; none for the file-system root,
// the empty path, or a path ending in "." or "..".
std::optional<std::filesystem::path> final_name(const std::filesystem::path& p);

// `p` without its final component; none for the file-system root and the
// empty path. A relative path of one component has the empty path as parent.
std::optional<std::filesystem::path> parent_of(const std::filesystem::path& p);

// True when both paths have the same components (a trailing separator and
// inner "." elements do not count).
bool same_components(const std::filesystem::path& a, const std::filesystem::path& b);

// True when `inner` equals `outer` or lies below it, compared component by
// component without touching the file system.
bool is_within(const std::filesystem::path& inner, const std::filesystem::path& outer);

}  // namespace oak::workspace

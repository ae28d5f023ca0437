/*
 * Compares and splits paths purely by their text, without asking the disk. Everything here rests
 * on components_of(), so the other functions agree on what counts as a component.
 */
#include "workspace/path_parts.hpp"

#include <algorithm>

namespace oak::workspace {

namespace fs = std::filesystem;

std::vector<fs::path> components_of(const fs::path& p) {
  std::vector<fs::path> out;
  for (const auto& element : p) {
    if (element.empty()) continue;
    // "a/./b/" gives "a", "b", while "./a" keeps its leading ".".
    if (element == "." && !out.empty()) continue;
    out.push_back(element);
  }
  return out;
}

std::optional<fs::path> final_name(const fs::path& p) {
  const auto parts = components_of(p);
  if (parts.empty()) return std::nullopt;
  const fs::path& last = parts.back();
  if (last == "." || last == ".." || last == p.root_directory() || last == p.root_name())
    return std::nullopt;
  return last;
}

std::optional<fs::path> parent_of(const fs::path& p) {
  auto parts = components_of(p);
  if (parts.empty()) return std::nullopt;
  if (parts.back() == p.root_directory() || parts.back() == p.root_name()) return std::nullopt;
  parts.pop_back();
  fs::path parent;
  // Joining the parts again also tidies the path: "a//b/c" gives "a/b".
  for (const auto& part : parts) parent /= part;
  return parent;
}

bool same_components(const fs::path& a, const fs::path& b) {
  return components_of(a) == components_of(b);
}

bool is_within(const fs::path& inner, const fs::path& outer) {
  const auto in = components_of(inner);
  const auto out = components_of(outer);
  // The size test comes first because std::equal would otherwise read past the end of `in`. Whole
  // components are compared, so "/a/bc" is not within "/a/b".
  return in.size() >= out.size() && std::equal(out.begin(), out.end(), in.begin());
}

}  // namespace oak::workspace

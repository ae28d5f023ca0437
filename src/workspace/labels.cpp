/*
 * Turns paths into display text, taking the name from final_name() and making it valid UTF-8 for
 * the screen.
 */
#include "workspace/labels.hpp"

#include <optional>
#include <string_view>

#include "util/text.hpp"
#include "workspace/path_parts.hpp"

namespace oak::workspace {

namespace {

// "main.rs" gives "rs", ".rs" gives none, and "a." gives an empty extension, which matches no
// icon. The view points into the caller's name.
std::optional<std::string_view> extension_of(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const auto ext = name.substr(dot + 1);
  if (!is_valid_utf8(ext)) return std::nullopt;
  return ext;
}

}  // namespace

std::string entry_name(const std::filesystem::path& p) {
  const auto name = final_name(p);
  return name ? utf8_lossy(name->native()) : std::string();
}

std::string file_label(const std::filesystem::path& file) {
  const auto name = final_name(file);
  // A path such as "/" has no final name, so the whole path is shown instead of an empty row.
  if (!name) return utf8_lossy(file.native());
  const auto ext = extension_of(name->native());
  std::string label = utf8_lossy(name->native());
  if (ext == "rs") return "📝 " + label;
  if (ext == "toml") return "📦 " + label;
  return label;
}

}  // namespace oak::workspace

/*
 * Maps a source file to what a language server for it needs: its language, a project folder, a
 * Rust build target with the options built from it, and the path of an executable. The functions
 * share no state and read the disk or environment afresh on each call. Whatever cannot be
 * determined comes back as nullopt, except the project folder, which falls back to an open folder
 * or the file's own.
 */
#include "lsp/server_choice.hpp"

#include <unistd.h>

#include <cstdlib>
#include <toml++/toml.h>

#include "util/file_io.hpp"

namespace oak::lsp {
namespace fs = std::filesystem;

std::optional<FileLanguage> language_of(const fs::path& path) {
  const std::string ext = path.extension().string();
  if (ext == ".rs") return FileLanguage{Language::rust, "rust"};
  if (ext == ".c" || ext == ".h") return FileLanguage{Language::c, "c"};
  if (ext == ".cpp" || ext == ".cc" || ext == ".cxx" || ext == ".hpp" || ext == ".hh")
    return FileLanguage{Language::c, "cpp"};
  return std::nullopt;
}

fs::path project_root(Language language, const fs::path& file, const std::vector<fs::path>& open_folders) {
  const fs::path folder = file.parent_path();
  std::error_code ec;
  if (language == Language::rust) {
    // The nearest Cargo.toml wins, so a file in a workspace member yields the member's folder.
    for (fs::path at = folder; !at.empty(); at = at.parent_path()) {
      if (fs::is_regular_file(at / "Cargo.toml", ec)) return at;
      // The parent of "/" is "/" itself, so without this the walk would never end.
      if (at == at.parent_path()) break;
    }
    return folder;
  }
  // The innermost open folder that holds the file.
  fs::path open;
  const std::string text = file.lexically_normal().string();
  for (const fs::path& f : open_folders) {
    const std::string prefix = f.lexically_normal().string();
    // The match must end at a separator: "/a/proj" does not hold "/a/project/x.c", where the next
    // character is 'e'.
    const bool inside = text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0 &&
                        (prefix.back() == '/' || text[prefix.size()] == '/');
    if (inside && prefix.size() > open.string().size()) open = f.lexically_normal();
  }
  for (fs::path at = folder; !at.empty(); at = at.parent_path()) {
    if (fs::is_regular_file(at / "compile_commands.json", ec)) return at;
    if (at == open || at == at.parent_path()) break;
    // Stops the climb when equality misses: "/w/p/" differs from "/w/p" as a path, but the latter
    // is shorter.
    if (!open.empty() && at.string().size() < open.string().size()) break;
  }
  return open.empty() ? folder : open;
}

std::optional<std::string> board_target(const fs::path& root) {
  const auto bytes = read_whole_file(root / ".cargo" / "config.toml");
  if (!bytes) return std::nullopt;
#if TOML_EXCEPTIONS
  try {
    const toml::table table = toml::parse(std::string_view(*bytes));
    // An absent key or a non-string value, such as an array of targets, gives nullopt.
    if (auto target = table["build"]["target"].value<std::string>()) return *target;
  } catch (const toml::parse_error&) {
  }
  return std::nullopt;
#else
  const auto parsed = toml::parse(std::string_view(*bytes));
  if (!parsed) return std::nullopt;
  if (auto target = parsed.table()["build"]["target"].value<std::string>()) return *target;
  return std::nullopt;
#endif
}

Json rust_analyzer_options(const std::string& target) {
  return {{"cargo", {{"target", target}, {"allTargets", false}}}, {"check", {{"allTargets", false}}}};
}

std::optional<fs::path> find_on_path(const std::string& name) {
  if (name.find('/') != std::string::npos) {
    if (::access(name.c_str(), X_OK) == 0) return fs::path(name);
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  while (true) {
    const std::size_t colon = rest.find(':');
    const std::string dir(rest.substr(0, colon));
    // An empty entry, as in "/bin::/usr/bin", means the current directory; an unset PATH acts as
    // one such entry.
    const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
    std::error_code ec;
    // Directories can pass X_OK too, as it then means searchable.
    if (::access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate, ec)) return candidate;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

}  // namespace oak::lsp

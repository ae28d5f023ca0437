/*
 * Finds the folder cargo should run in by walking up the path, and writes or reads the manifest
 * there. The walks work on the path's components as given, with parent_of as the single step, so
 * its empty result is what ends the search.
 */
#include "build/manifest_search.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

#include "util/text.hpp"

namespace oak::build {

namespace fs = std::filesystem;

std::optional<fs::path> parent_of(const fs::path& path) {
  fs::path trimmed = path;
  // "a/b/" names "a/b": drop the empty last component of a trailing separator.
  while (trimmed.has_relative_path() && !trimmed.has_filename()) trimmed = trimmed.parent_path();
  // "a/b/" gives "a", "a" gives the empty path, and the empty path or "/" gives none.
  if (trimmed.empty() || !trimmed.has_relative_path()) return std::nullopt;
  return trimmed.parent_path();
}

std::optional<fs::path> find_manifest_folder(const fs::path& path) {
  std::error_code ec;
  std::optional<fs::path> folder = path.empty() || fs::is_directory(path, ec) ? std::optional(path) : parent_of(path);
  while (folder) {
    if (fs::exists(*folder / "Cargo.toml", ec)) return folder;
    // For a relative "src/main.rs" this tries "src", then the empty path, and stops: folders above
    // the working directory are not searched.
    folder = parent_of(*folder);
  }
  return std::nullopt;
}

std::optional<fs::path> auto_manifest_folder(const fs::path& path) {
  const auto src = parent_of(path);
  if (!src) return std::nullopt;
  // The last component, with a trailing separator ignored.
  const auto last = [](const fs::path& p) {
    fs::path t = p;
    while (t.has_relative_path() && !t.has_filename()) t = t.parent_path();
    return t.filename();
  };
  // "src/main.rs" passes and yields the empty path; a bare "main.rs" fails, as its parent has no
  // last component.
  if (last(path) != "main.rs" || last(*src) != "src") return std::nullopt;
  return parent_of(*src);
}

void print_manifest_written(const fs::path& manifest) {
  const std::string line = "✅ Wrote Cargo.toml to " + quoted_path(manifest) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

bool write_auto_manifest(const fs::path& folder) {
  const fs::path manifest = folder / "Cargo.toml";
  // Opening truncates a manifest that is already there, so call this after find_manifest_folder
  // has found none.
  std::ofstream out(manifest, std::ios::binary | std::ios::trunc);
  out.write(kAutoManifest.data(), static_cast<std::streamsize>(kAutoManifest.size()));
  // Closing flushes the buffer, so a write that fails this late still shows in the stream state
  // tested next.
  out.close();
  // Announced only when it really was written.
  if (!out) return false;
  print_manifest_written(manifest);
  return true;
}

std::string read_manifest_text(const fs::path& manifest) {
  std::ifstream in(manifest, std::ios::binary);
  if (!in) return {};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An empty result makes cargo_arguments choose "run".
  if (in.bad() || !is_valid_utf8(text)) return {};
  return text;
}

}  // namespace oak::build

#include "tooling/project_files.hpp"

#include <array>
#include <cstdio>
#include <optional>
#include <system_error>

#include "build/manifest_search.hpp"
#include "util/assets.hpp"
#include "util/file_io.hpp"
#include "util/text.hpp"

namespace oak {
namespace {

namespace fs = std::filesystem;

std::string_view template_text(std::string_view name) {
  // Templates are compiled in; a missing one would be a build fault, and an
  // empty file is the quietest way to surface it.
  const auto found = assets::find(std::string("templates/").append(name));
  return found ? *found : std::string_view();
}

// Anything at the path counts, a dangling link included: writing through
// such a link would create a file somewhere else.
bool something_exists(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// The first entry on the way from `root` down to `root / relative` that is a
// symbolic link, as a path below `root`. Writing there would change a file
// outside the project, or one the user linked in on purpose.
std::optional<fs::path> link_on_the_way(const fs::path& root, const fs::path& relative) {
  fs::path at = root;
  fs::path below;
  for (const auto& part : relative) {
    at /= part;
    below /= part;
    std::error_code ec;
    if (fs::symlink_status(at, ec).type() == fs::file_type::symlink) return below;
  }
  return std::nullopt;
}

// On standard output beside the other project-file lines, and in the output
// log, where a user of the window sees it.
void report_left_alone(const LogCell& output, const fs::path& relative, const std::string& why) {
  const std::string line = "⚠️ Left " + relative.generic_string() + " alone: " + why + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  output.append(line);
}

std::string link_reason(const fs::path& relative, const fs::path& link) {
  return (link == relative ? std::string("it") : link.generic_string()) + " is a symbolic link";
}

struct SupportFile {
  const char* target;
  const char* template_name;
};

constexpr SupportFile kSupportFiles[] = {
    {"README.md", "README.md"},
    {"build.rs", "build.rs"},
    {".cargo/config.toml", "cargo-config.toml"},
    {"calculate-memory.rhai", "calculate-memory.rhai"},
    {"memory.x", "memory.x"},
    {"cargo-generate.toml", "cargo-generate.toml"},
    {"LICENSE-MIT", "LICENSE-MIT"},
    {"LICENSE-APACHE", "LICENSE-APACHE"},
};

// Texts earlier versions of OAKBENCH wrote as a support file, which a save
// may still bring up to date. When a template changes, its old text goes
// here, so that projects saved before are not taken for the user's own.
struct EarlierText {
  std::string_view target;
  std::string_view text;
};
constexpr std::array<EarlierText, 0> kEarlierTexts{};

// What stands at a support file's place, judged by its bytes. Anything that
// cannot be read as a regular file is the user's.
enum class Found { nothing, current, earlier, users };

// Larger than any template: a bigger file is the user's without reading it all.
constexpr std::uint64_t kMaxTemplateBytes = 64 * 1024;

Found what_is_at(const fs::path& path, std::string_view target, std::string_view current) {
  if (!something_exists(path)) return Found::nothing;
  const auto read = read_regular_file(path, kMaxTemplateBytes);
  if (!read || read->more) return Found::users;
  if (read->bytes == current) return Found::current;
  return tooling::is_board_template(target, read->bytes) ? Found::earlier : Found::users;
}

}  // namespace

std::string dependency_lines(std::string_view source) {
  struct Dependency {
    std::string_view marker;
    std::string_view line;
  };
  static constexpr Dependency kDependencies[] = {
      {"tokio::", "tokio = { version = \"1\", features = [\"full\"] }\n"},
      {"serde", "serde = { version = \"1\", features = [\"derive\"] }\n"},
      {"chrono", "chrono = \"0.4\"\n"},
      {"reqwest", "reqwest = { version = \"0.11\", features = [\"json\"] }\n"},
      {"rand", "rand = \"0.8\"\n"},
  };
  std::string lines;
  for (const auto& dep : kDependencies)
    if (source.find(dep.marker) != std::string_view::npos) lines += dep.line;
  return lines;
}

std::string choose_manifest(std::string_view prompt, std::string_view source, const fs::path& hal_path) {
  if (to_lower_unicode(prompt).find("blink") != std::string::npos) {
    std::string manifest(template_text("Cargo.blink.toml"));
    // The placeholder sits between quotes; the path replaces it together with
    // them as a TOML string, so no character of it can end the string early.
    // An ordinary path comes out as the same bytes as before.
    constexpr std::string_view kPlaceholder = "\"{hal_path}\"";
    if (const auto at = manifest.find(kPlaceholder); at != std::string::npos)
      manifest.replace(at, kPlaceholder.size(), quoted_text(hal_path.string(), QuoteStyle::toml));
    return manifest;
  }
  return std::string(template_text("Cargo.generated_project.toml")) + dependency_lines(source);
}

namespace tooling {

bool is_board_template(std::string_view target, std::string_view bytes) {
  for (const auto& file : kSupportFiles)
    if (target == file.target && bytes == template_text(file.template_name)) return true;
  for (const auto& earlier : kEarlierTexts)
    if (target == earlier.target && bytes == earlier.text) return true;
  return false;
}

ProjectFilesWritten write_project_files(const fs::path& root, std::string_view source, std::string_view prompt,
                                        const fs::path& hal_path, const LogCell& output) {
  ProjectFilesWritten written;
  written.root = root;

  // A linked manifest is the user's, like any existing one: it is never
  // written through or replaced, and the log says why none was written.
  const fs::path manifest_path = root / "Cargo.toml";
  if (link_on_the_way(root, "Cargo.toml")) {
    report_left_alone(output, "Cargo.toml", link_reason("Cargo.toml", "Cargo.toml"));
    written.left_alone.emplace_back("Cargo.toml");
  } else if (!something_exists(manifest_path)) {
    if (write_file_atomically(manifest_path, choose_manifest(prompt, source, hal_path)).ok()) {
      build::print_manifest_written(manifest_path);
      written.new_manifest = manifest_path;
      written.written.emplace_back("Cargo.toml");
    }
  }

  std::error_code ec;
  if (!link_on_the_way(root, ".cargo")) fs::create_directories(root / ".cargo", ec);
  for (const auto& file : kSupportFiles) {
    if (const auto link = link_on_the_way(root, file.target)) {
      report_left_alone(output, file.target, link_reason(file.target, *link));
      written.left_alone.emplace_back(file.target);
      continue;
    }
    const std::string_view text = template_text(file.template_name);
    const fs::path path = root / file.target;
    switch (what_is_at(path, file.target, text)) {
      case Found::current: break;
      case Found::users:
        report_left_alone(output, file.target, "it is not the board's template");
        written.left_alone.emplace_back(file.target);
        break;
      case Found::nothing:
      case Found::earlier:
        if (write_file_atomically(path, text).ok()) written.written.emplace_back(file.target);
        break;
    }
  }
  return written;
}

ProjectFilesWritten regenerate_project_files(const std::string& saved_text, const fs::path& source_path,
                                             std::string_view prompt, const fs::path& hal_path,
                                             const LogCell& output) {
  // Ignored on purpose: the save itself has already happened, and the
  // support files are a convenience around it.
  (void)write_file_atomically(source_path, saved_text);
  const auto root = build::auto_manifest_folder(source_path);
  if (!root) return {};
  return write_project_files(*root, saved_text, prompt, hal_path, output);
}

namespace {

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}


}  // namespace

std::string with_project_files(std::string_view done, const ProjectFilesWritten& files) {
  std::string text(done);
  if (!files.written.empty())
    text += (files.left_alone.empty() ? " and wrote " : ", wrote ") + std::to_string(files.written.size()) +
            " of the board's files";
  if (files.left_alone.empty()) return "✅ " + text;
  return "⚠️ " + text + " and left " + joined(files.left_alone) + " alone (see the output log)";
}

std::string saved_status(const fs::path& saved, const ProjectFilesWritten& files) {
  return with_project_files("Saved " + path_display(saved), files);
}

}  // namespace tooling

}  // namespace oak

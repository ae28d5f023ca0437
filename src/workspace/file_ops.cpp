/*
 * Applies the tree's new-file, new-folder and rename requests and sends deletions to the trash.
 * apply_file_op trims and checks the typed name before any path is built from it, then hands over
 * to one helper for the requested kind. The helpers detect an existing entry in different ways,
 * but answer alike: the new path, no path when nothing needed doing, or an error.
 */
#include "workspace/file_ops.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <system_error>

#include "util/text.hpp"
#include "workspace/path_parts.hpp"

namespace oak::workspace {

namespace fs = std::filesystem;

namespace {

using Made = Result<std::optional<fs::path>>;

Error failure(const std::string& what, const fs::path& p, std::error_code ec) {
  return Error{what + " " + path_display(p) + ": " + ec.message()};
}

Error taken(const fs::path& p) {
  return Error{path_display(p) + " already exists", std::make_error_code(std::errc::file_exists)};
}

// Why `name` cannot be one entry of a folder, if it cannot: joined to the
// folder, a "/" or ".." would reach elsewhere, and an absolute name would
// replace the folder altogether.
std::optional<std::string> not_a_name(const std::string& name) {
  if (name.empty()) return "a name may not be empty";
  if (name.find('\0') != std::string::npos) return "a name may not contain a NUL byte";
  if (name.find('/') != std::string::npos) return "a name may not contain \"/\"";
  if (name == "." || name == "..") return "a name may not be \"" + name + "\"";
  return std::nullopt;
}

// Looks at the entry itself, so a link whose target is gone still counts as existing. A failed
// lookup counts as absent, which leaves the error to the operation that follows.
bool exists_no_follow(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

Made new_file(const fs::path& path) {
  // Exclusive creation: an existing file (or a link) is never emptied.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return taken(path);
    return failure("cannot create", path, {errno, std::generic_category()});
  }
  ::close(fd);
  return std::optional(path);
}

Made new_folder(const fs::path& path) {
  // create_directories reports no error for a folder that is already there, so without this check
  // the request would seem to have made it.
  if (exists_no_follow(path)) return taken(path);
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) return failure("cannot create", path, ec);
  return std::optional(path);
}

// Two names of one entry on a file system that ignores case ("readme" and
// "README"): renaming between them changes only the spelling.
bool same_entry_other_case(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  return fs::equivalent(from, to, ec) && !ec &&
         to_lower_unicode(from.filename().native()) == to_lower_unicode(to.filename().native());
}

Made rename_entry(const fs::path& target, const std::string& name) {
  const auto parent = parent_of(target);
  if (!parent) return std::optional<fs::path>();
  const fs::path dest = *parent / name;
  if (same_components(dest, target)) return std::optional<fs::path>();
  std::error_code ec = platform::rename_no_replace(target, dest);
  // Where case is ignored, renaming readme to README can find the destination taken by the very
  // entry being renamed, so a plain rename follows. The name comparison keeps out a differently
  // named link to the same file, which equivalent alone would accept.
  if (ec == std::errc::file_exists && same_entry_other_case(target, dest)) {
    fs::rename(target, dest, ec);
  } else if (ec == std::errc::file_exists) {
    return taken(dest);
  }
  if (ec) return failure("cannot rename", target, ec);
  return std::optional(dest);
}

}  // namespace

Result<std::optional<fs::path>> apply_file_op(const FileOpState& state) {
  if (!state.pending()) return std::optional<fs::path>();
  // Trimming comes first, so a name of blanks only becomes empty and is refused.
  const std::string name(trim_unicode_whitespace(state.input));
  if (const auto why = not_a_name(name))
    return Error{"Not a name: " + quoted_text(name, QuoteStyle::rust_debug) + " — " + *why,
                 std::make_error_code(std::errc::invalid_argument)};
  const fs::path& target = *state.target;
  switch (*state.op) {
    case FileOpKind::NewFile: return new_file(target / name);
    case FileOpKind::NewFolder: return new_folder(target / name);
    case FileOpKind::Rename: return rename_entry(target, name);
  }
  return std::optional<fs::path>();
}

Result<fs::path> delete_entry(const fs::path& entry, const platform::TrashEnvironment& env) {
  return platform::move_to_trash(entry, env);
}

}  // namespace oak::workspace

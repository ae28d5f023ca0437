#include "workspace/file_history.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <utility>

#include "util/file_io.hpp"
#include "util/posix_io.hpp"
#include "util/text.hpp"

namespace oak::workspace {
namespace {

namespace fs = std::filesystem;

// Keeps folder names well below the 255 bytes file systems allow; the hash
// alone tells files apart.
constexpr std::size_t kMaxNameBytes = 100;

constexpr std::string_view kPathFile = "path";
// What is known of the file's current content, copied beside it as a note
// when it becomes a version: the prompt it answers, and its build's result.
struct NoteKind {
  std::string_view pending;  // file in the folder: a key, a line break, the text
  std::string_view suffix;   // beside the version
};
constexpr NoteKind kPromptNote{"origin", ".prompt"};
constexpr NoteKind kBuildNote{"built", ".build"};
constexpr NoteKind kNotes[] = {kPromptNote, kBuildNote};

// Version numbers have at most this many digits: far more than a lifetime of
// saves, far less than a wrap of the counter.
constexpr std::size_t kMaxDigits = 9;

struct Version {
  std::uint64_t number;
  fs::path path;
};

Error failure(std::string_view what, const fs::path& p, const std::string& reason, std::error_code ec = {}) {
  return Error{std::string(what) + " " + path_display(p) + ": " + reason, ec};
}

std::uint64_t fnv1a_64(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// Only characters that need no quoting in a shell or a file manager.
std::string sanitised(std::string name) {
  if (name.size() > kMaxNameBytes) name.resize(kMaxNameBytes);
  for (char& c : name) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '_' || c == '-';
    if (!plain) c = '_';
  }
  return name;
}

std::string version_name(std::uint64_t number) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%06llu", static_cast<unsigned long long>(number));
  return buf;
}

// The absolute path with links resolved, so every spelling of a file gives the same one.
Result<fs::path> identity_of(const fs::path& file) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(file, ec);
  if (ec) return failure("could not resolve", file, ec.message(), ec);
  fs::path canonical = fs::weakly_canonical(absolute, ec);
  if (ec) return failure("could not resolve", absolute, ec.message(), ec);
  return canonical;
}

fs::path folder_in(const fs::path& root, const fs::path& identity) {
  char hash[24];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a_64(identity.native())));
  return root / (sanitised(identity.filename().string()) + "-" + hash);
}

// A version's number from its name: digits only, and few enough that the
// next number can neither wrap nor outgrow the name's width by much.
std::optional<std::uint64_t> version_number(std::string_view name) {
  if (name.empty() || name.size() > kMaxDigits) return std::nullopt;
  std::uint64_t number = 0;
  const auto [stop, ec] = std::from_chars(name.data(), name.data() + name.size(), number);
  if (ec != std::errc() || stop != name.data() + name.size() || number == 0) return std::nullopt;
  return number;
}

// The folder's versions by ascending number; none when the folder is missing.
// Only regular files count: a folder or link of a version's name (made by
// hand, or by anyone) would otherwise fail every later read.
Result<std::vector<Version>> list_versions(const fs::path& folder) {
  std::vector<Version> found;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec == std::errc::no_such_file_or_directory) return found;
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    // The `path` file and the temporary file of an interrupted write are no versions.
    const auto number = version_number(it->path().filename().native());
    std::error_code type_ec;
    if (!number || !it->is_regular_file(type_ec) || it->is_symlink(type_ec)) continue;
    found.push_back({*number, it->path()});
  }
  if (ec) return failure("could not list", folder, ec.message(), ec);
  std::sort(found.begin(), found.end(), [](const Version& a, const Version& b) { return a.number < b.number; });
  return found;
}

Result<std::string> read_bounded(const fs::path& path, std::uint64_t max_bytes = FileHistory::kMaxFileBytes) {
  auto read = read_regular_file(path, max_bytes);
  if (!read) return failure("could not read", path, read.error().message, read.error().code);
  if (read->more) return failure("could not read", path, "it is larger than the history keeps");
  return std::move(read->bytes);
}

fs::path note_beside(const fs::path& version, const NoteKind& kind) {
  fs::path note = version;
  note += kind.suffix;
  return note;
}

std::string origin_key(std::string_view content) {
  return std::to_string(fnv1a_64(content)) + ":" + std::to_string(content.size());
}

Result<std::string> read_version(const fs::path& path, std::uint64_t max_bytes = FileHistory::kMaxFileBytes) {
  return read_bounded(path, max_bytes);
}

// Writes `content` as a version of its own, never over one: two processes
// recording at once each take a number, and a version is only visible to the
// owner (the folder and the file), like the private files it may copy.
Result<fs::path> create_version(const fs::path& folder, std::uint64_t next, std::string_view content) {
  for (int attempt = 0; attempt < 1000; ++attempt, ++next) {
    const fs::path version = folder / version_name(next);
    if (!version_number(version.filename().native()))
      return failure("could not write", version, "the history has run out of version numbers");
    const int fd = ::open(version.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      const int err = errno;
      return failure("could not write", version, std::strerror(err), std::error_code(err, std::generic_category()));
    }
    int err = write_all(fd, content);
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (err) {
      ::unlink(version.c_str());
      return failure("could not write", version, std::strerror(err), std::error_code(err, std::generic_category()));
    }
    return version;
  }
  return failure("could not write", folder, "every version number tried was taken");
}

}  // namespace

FileHistory::FileHistory(fs::path root) : root_(std::move(root)) {}

Result<fs::path> FileHistory::folder_for(const fs::path& file) const {
  auto identity = identity_of(file);
  if (!identity) return identity.error();
  return folder_in(root_, *identity);
}

Status FileHistory::record(const fs::path& file, std::string_view content) {
  auto identity = identity_of(file);
  if (!identity) return identity.error();
  const fs::path folder = folder_in(root_, *identity);
  auto kept = list_versions(folder);
  if (!kept) return kept.error();
  if (!kept->empty()) {
    auto newest = read_version(kept->back().path);
    if (!newest) return newest.error();
    if (*newest == content) return Ok{};
  }

  if (Status made = create_private_folders(folder); !made)
    return failure("could not create", folder, made.error().message, made.error().code);
  std::error_code ec;
  // The folder's name already settles whose history it is; the file only tells a human.
  const fs::path path_file = folder / kPathFile;
  if (!fs::exists(path_file, ec)) {
    if (auto written = write_file_atomically(path_file, identity->native() + "\n"); !written)
      return failure("could not write", path_file, written.error().message, written.error().code);
  }

  auto version = create_version(folder, kept->empty() ? 1 : kept->back().number + 1, content);
  if (!version) return version.error();
  // A note is a nicety: one that cannot be read or written costs no version.
  for (const NoteKind& kind : kNotes) {
    auto pending = read_regular_file(folder / kind.pending, 64 * 1024);
    if (!pending || pending->more) continue;
    const std::string_view text = pending->bytes;
    const std::size_t line_end = text.find('\n');
    if (line_end != std::string_view::npos && text.substr(0, line_end) == origin_key(content))
      (void)write_file_atomically(note_beside(*version, kind), text.substr(line_end + 1), Flush::none);
  }
  // Pruned by a fresh listing: another process may have added versions.
  kept = list_versions(folder);
  if (!kept) return kept.error();

  // Pruned only once the new version is safe, so a failure never costs history.
  for (std::size_t i = 0; i + kMaxVersions < kept->size(); ++i) {
    fs::remove((*kept)[i].path, ec);
    for (const NoteKind& kind : kNotes) {
      std::error_code note_ec;
      fs::remove(note_beside((*kept)[i].path, kind), note_ec);
    }
    if (ec == std::errc::no_such_file_or_directory) continue;  // pruned by another process
    if (ec) return failure("could not remove", (*kept)[i].path, ec.message(), ec);
  }
  return Ok{};
}

namespace {

Status note_pending(const FileHistory& history, const NoteKind& kind, const fs::path& file, std::string_view content,
                    std::string_view text) {
  auto folder = history.folder_for(file);
  if (!folder) return folder.error();
  if (Status made = create_private_folders(*folder); !made)
    return failure("could not create", *folder, made.error().message, made.error().code);
  return write_file_atomically(*folder / kind.pending, origin_key(content) + "\n" + std::string(text), Flush::none);
}

}  // namespace

Status FileHistory::note_origin(const fs::path& file, std::string_view content, std::string_view prompt) {
  return note_pending(*this, kPromptNote, file, content, prompt);
}

Status FileHistory::note_build(const fs::path& file, std::string_view content, std::string_view verdict) {
  return note_pending(*this, kBuildNote, file, content, verdict);
}

Result<std::vector<VersionEntry>> FileHistory::entries(const fs::path& file) const {
  auto folder = folder_for(file);
  if (!folder) return folder.error();
  auto kept = list_versions(*folder);
  if (!kept) return kept.error();
  std::vector<VersionEntry> out;
  for (const Version& v : *kept) {
    std::error_code ec;
    VersionEntry entry{v.number, fs::last_write_time(v.path, ec), {}, {}};
    if (auto note = read_regular_file(note_beside(v.path, kPromptNote), 64 * 1024); note && !note->more)
      entry.prompt = std::move(note->bytes);
    if (auto note = read_regular_file(note_beside(v.path, kBuildNote), 1024); note && !note->more)
      entry.build = std::move(note->bytes);
    out.push_back(std::move(entry));
  }
  return out;
}

Result<std::string> FileHistory::version(const fs::path& file, std::uint64_t number, std::uint64_t max_bytes) const {
  auto folder = folder_for(file);
  if (!folder) return folder.error();
  return read_version(*folder / version_name(number), max_bytes);
}

Result<RestoreOutcome> FileHistory::restore(const fs::path& file, std::uint64_t number, std::uint64_t max_bytes) {
  auto wanted = version(file, number, max_bytes);
  if (!wanted) return wanted.error();
  std::error_code ec;
  if (fs::exists(file, ec)) {
    auto current = read_bounded(file, max_bytes);
    if (!current) return current.error();
    if (Status kept = record(file, *current); !kept) return kept.error();
  }
  if (auto written = write_file_atomically(file, *wanted); !written)
    return failure("could not write", file, written.error().message, written.error().code);
  return RestoreOutcome{std::move(wanted).value()};
}

Result<std::vector<std::string>> FileHistory::versions(const fs::path& file) const {
  return versions_within(file, kMaxFileBytes);
}

Result<std::vector<std::string>> FileHistory::versions_within(const fs::path& file, std::uint64_t max_bytes) const {
  auto folder = folder_for(file);
  if (!folder) return folder.error();
  auto kept = list_versions(*folder);
  if (!kept) return kept.error();
  std::vector<std::string> contents;
  for (const Version& v : *kept) {
    auto bytes = read_version(v.path, max_bytes);
    if (!bytes) return bytes.error();
    contents.push_back(std::move(bytes).value());
  }
  return contents;
}

Result<RestoreOutcome> FileHistory::restore_previous(const fs::path& file, std::uint64_t max_bytes) {
  std::string current;
  std::error_code ec;
  const bool present = fs::exists(file, ec);
  if (ec) return failure("could not read", file, ec.message(), ec);
  if (present) {
    auto bytes = read_bounded(file, max_bytes);
    if (!bytes) return bytes.error();
    current = std::move(bytes).value();
  }

  auto kept = versions_within(file, max_bytes);
  if (!kept) return kept.error();
  // Kept first, so that this restore can itself be walked back.
  if (std::find(kept->begin(), kept->end(), current) == kept->end()) {
    if (auto recorded = record(file, current); !recorded) return recorded.error();
    kept = versions_within(file, max_bytes);
    if (!kept) return kept.error();
  }

  // The newest copy of the current content marks how far back the walk has come.
  const std::vector<std::string>& v = *kept;
  std::size_t at = v.size();
  while (at > 0 && v[at - 1] != current) --at;
  const std::string* previous = nullptr;
  for (std::size_t i = at > 0 ? at - 1 : 0; i > 0 && !previous; --i)
    if (v[i - 1] != current) previous = &v[i - 1];
  if (!previous) return Error{"no earlier version of " + path_display(file.filename()) + " is kept"};

  if (auto written = write_file_atomically(file, *previous); !written)
    return failure("could not write", file, written.error().message, written.error().code);
  return RestoreOutcome{*previous};
}

}  // namespace oak::workspace

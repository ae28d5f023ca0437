#include "support/fake_program.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "support/temp_dir.hpp"

namespace oak::testing {

namespace fs = std::filesystem;

// Inside single quotes the shell takes every character literally except the quote itself, so each
// quote closes the word, adds an escaped quote and reopens it: it's becomes 'it'\''s'. Empty text
// gives '', which is still one argument.
std::string sh_quote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

void write_script(const fs::path& path, std::string_view body) {
  write_file(path, "#!/bin/sh\n" + std::string(body) + "\n");
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                  fs::perm_options::replace);
}

FakeProgram::FakeProgram(const fs::path& dir, std::string name, std::string_view body) : path_(dir / name) {
  const std::string base = sh_quote((dir / ("." + name)).string());
  // Arguments NUL-separated so that any byte but NUL survives.
  std::string script = "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > " + base + ".args\n" +
                       "/bin/pwd -P > " + base + ".cwd\n" + "/bin/cat > " + base + ".stdin\n" +
                       "echo run >> " + base + ".runs\n" + std::string(body);
  // The args, cwd and stdin files are truncated by each run, while runs gains one line per run.
  // The body starts only after /bin/cat has read standard input to its end, so a caller that keeps
  // the pipe open blocks the script there.
  write_script(path_, script);
}

fs::path FakeProgram::record(std::string_view what) const {
  return path_.parent_path() / ("." + path_.filename().string() + "." + std::string(what));
}

bool FakeProgram::was_run() const { return fs::exists(record("runs")); }

int FakeProgram::run_count() const {
  const std::string runs = read_file(record("runs"));
  return static_cast<int>(std::count(runs.begin(), runs.end(), '\n'));
}

std::vector<std::string> FakeProgram::args() const {
  const std::string raw = read_file(record("args"));
  std::vector<std::string> out;
  std::size_t start = 0;
  // Each argument ends with a NUL rather than being separated by one, so empty arguments survive:
  // the bytes a, NUL, NUL give "a" and "". A run without arguments leaves an empty file and an
  // empty list.
  for (std::size_t end; (end = raw.find('\0', start)) != std::string::npos; start = end + 1)
    out.push_back(raw.substr(start, end - start));
  return out;
}

// The script records pwd -P, so symbolic links are already resolved; compare with a canonical
// path.
fs::path FakeProgram::cwd() const {
  std::string text = read_file(record("cwd"));
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

std::string FakeProgram::stdin_bytes() const { return read_file(record("stdin")); }

std::optional<fs::path> find_on_path(std::string_view program) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const fs::path candidate = fs::path(rest.substr(0, colon)) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

// The old value is read before it is overwritten. An unset variable leaves previous_ empty, which
// tells the destructor to unset it again, unlike one that was set to an empty string. Nested
// objects for one name must end in reverse order.
ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) previous_ = old;
  if (value) ::setenv(name_.c_str(), value->c_str(), 1);
  else ::unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
  if (previous_) ::setenv(name_.c_str(), previous_->c_str(), 1);
  else ::unsetenv(name_.c_str());
}

std::string ScopedPath::join(const std::vector<fs::path>& folders) {
  std::string joined;
  for (const auto& folder : folders) joined += (joined.empty() ? "" : ":") + folder.string();
  return joined;
}

ScopedPath::ScopedPath(const std::vector<fs::path>& folders) : env_("PATH", join(folders)) {}

}  // namespace oak::testing

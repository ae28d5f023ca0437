#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace oak::testing {

// An executable shell script standing in for a real tool. Each run records
// its arguments, working directory and standard input next to it, then runs
// `body` (shell commands; use absolute paths such as /bin/sleep, since tests
// narrow PATH to folders of fakes).
class FakeProgram {
 public:
  FakeProgram(const std::filesystem::path& dir, std::string name, std::string_view body = "");

  const std::filesystem::path& path() const { return path_; }
  bool was_run() const;
  int run_count() const;
  // Of the latest run.
  std::vector<std::string> args() const;
  std::filesystem::path cwd() const;
  std::string stdin_bytes() const;

 private:
  std::filesystem::path record(std::string_view what) const;

  std::filesystem::path path_;
};

// Writes an executable script `#!/bin/sh` + `body` at `path`.
void write_script(const std::filesystem::path& path, std::string_view body);

// `text` as one word for /bin/sh, single-quoted.
std::string sh_quote(std::string_view text);

// Where `program` would be found on the current PATH, if anywhere (for tests
// that use a real tool when it is installed).
std::optional<std::filesystem::path> find_on_path(std::string_view program);

// Sets (or, with nullopt, unsets) an environment variable for the object's
// lifetime.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// PATH set to exactly these folders for the object's lifetime.
class ScopedPath {
 public:
  explicit ScopedPath(const std::vector<std::filesystem::path>& folders);

 private:
  static std::string join(const std::vector<std::filesystem::path>& folders);
  ScopedEnv env_;
};

}  // namespace oak::testing

/*
 * Settles which file generated code goes to and words the reason when that path may not be used,
 * leaving it to the caller to act on the refusal.
 */
#include "codegen/code_file.hpp"

#include <sys/stat.h>

#include "util/file_io.hpp"
#include "util/text.hpp"

namespace oak {

std::filesystem::path code_target(const std::vector<std::filesystem::path>& open_folders) {
  const std::filesystem::path folder = open_folders.empty() ? std::filesystem::path("Rust_Project")
                                                            : open_folders.front();
  return folder / "src" / "main.rs";
}

std::optional<std::string> code_target_refusal(const std::filesystem::path& target) {
  // Undoes the two parts code_target() appends: "/p/src/main.rs" gives the project "/p" and the
  // name "src/main.rs" for messages.
  const std::filesystem::path project = target.parent_path().parent_path();
  const std::filesystem::path relative = target.lexically_relative(project);
  const std::string name = path_display(relative.empty() ? target : relative);
  if (const auto outside = resolves_outside(target, project))
    return name + " links outside the project (to " + path_display(*outside) + ")";
  // stat() follows links, so a link to a regular file within the project passes; a target that
  // does not exist fails stat() and is not refused.
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return name + " is not a regular file (" + file_type_name(st.st_mode) + ")";
  return std::nullopt;
}

}  // namespace oak

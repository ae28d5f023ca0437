#include "platform/trash_common.hpp"

#include <cstdlib>
#include <system_error>

#include "platform/trash.hpp"
#include "util/text.hpp"

namespace oak::platform {

namespace fs = std::filesystem;

TrashEnvironment TrashEnvironment::from_process() {
  TrashEnvironment env;
  if (const char* v = std::getenv("XDG_DATA_HOME")) env.xdg_data_home = v;
  if (const char* v = std::getenv("HOME")) env.home = v;
  return env;
}

namespace trash_detail {

Result<fs::path> trash_subject(const fs::path& entry) {
  if (entry.empty()) return Error{"no entry given"};
  std::error_code ec;
  fs::path abs = fs::absolute(entry, ec);
  if (ec) return system_error(path_display(entry), ec.value());
  const auto has_own_name = [](const fs::path& p) {
    const auto name = p.filename();
    return !name.empty() && name != "." && name != "..";
  };
  if (!has_own_name(abs)) {
    abs = fs::weakly_canonical(abs, ec);
    if (ec) return system_error(path_display(entry), ec.value());
  }
  if (!has_own_name(abs)) return Error{"the file-system root cannot be moved to the trash"};
  fs::path parent = fs::weakly_canonical(abs.parent_path(), ec);
  if (ec) parent = abs.parent_path();
  return parent / abs.filename();
}

std::string numbered_name(const std::string& name, int n, bool is_folder) {
  if (n <= 1) return name;
  const auto dot = name.rfind('.');
  if (is_folder || dot == std::string::npos || dot == 0)
    return name + "." + std::to_string(n);
  return name.substr(0, dot) + "." + std::to_string(n) + name.substr(dot);
}

Error system_error(const std::string& what, int err) {
  return Error{what + ": " + std::error_code(err, std::generic_category()).message()};
}

}  // namespace trash_detail
}  // namespace oak::platform

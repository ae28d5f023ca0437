#include "settings/state_dir.hpp"

namespace oak {

namespace fs = std::filesystem;

fs::path state_directory(const Environment& env) {
  const fs::path home = home_directory(env);
#ifdef __APPLE__
  // The platform has no separate state folder; keep it beside the settings.
  return home / "Library" / "Application Support" / "OAKBENCH";
#else
  // Empty or relative values are invalid and must be ignored, as with XDG_CONFIG_HOME.
  if (const auto it = env.find("XDG_STATE_HOME"); it != env.end() && !it->second.empty()) {
    const fs::path xdg(it->second);
    if (xdg.is_absolute()) return xdg / "oakbench";
  }
  return home / ".local" / "state" / "oakbench";
#endif
}

}  // namespace oak

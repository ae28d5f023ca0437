#include "settings/state_dir.hpp"

namespace oak {

namespace fs = std::filesystem;

namespace {

// The XDG base-directory rule: the variable when it holds an absolute path
// (empty or relative values are invalid and ignored), else the default under
// the home folder.
[[maybe_unused]] fs::path xdg_directory(const Environment& env, const char* variable, const fs::path& fallback) {
  if (const auto it = env.find(variable); it != env.end() && !it->second.empty()) {
    const fs::path xdg(it->second);
    if (xdg.is_absolute()) return xdg / "oakbench";
  }
  return home_directory(env) / fallback / "oakbench";
}

}  // namespace

fs::path state_directory(const Environment& env) {
#ifdef __APPLE__
  // The platform has no separate state folder; keep it beside the settings.
  return home_directory(env) / "Library" / "Application Support" / "OAKBENCH";
#else
  return xdg_directory(env, "XDG_STATE_HOME", fs::path(".local") / "state");
#endif
}

fs::path cache_directory(const Environment& env) {
#ifdef __APPLE__
  return home_directory(env) / "Library" / "Caches" / "oakbench";
#else
  return xdg_directory(env, "XDG_CACHE_HOME", ".cache");
#endif
}

}  // namespace oak

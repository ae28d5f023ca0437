#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "settings/settings_store.hpp"

namespace oak {

// What the "⚙️ Settings" window keeps between frames.
struct SettingsWindowState {
  bool open = false;
  // What each field shows; taken afresh from the store whenever it changes.
  std::map<std::string, std::string, std::less<>> fields;
  std::uint64_t shown_version = ~std::uint64_t{0};
};

// The settings feature's state in the window: the store and its window.
struct SettingsState {
  SettingsStore store;
  SettingsWindowState window;
};

}  // namespace oak

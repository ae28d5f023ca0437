#pragma once

namespace oak::ui {

// A key of the whole window, with the text its menu item shows. Keys are
// native codes: the window backend reports letters by their upper-case
// ASCII code, other keys by its own numbers.
struct Shortcut {
  int key = 0;
  bool ctrl = false;
  bool shift = false;
  const char* label = "";
};

namespace keys {
inline constexpr int kTab = 258;
inline constexpr int kF5 = 294;

inline constexpr Shortcut save{'S', true, false, "Ctrl+S"};
inline constexpr Shortcut build{kF5, false, false, "F5"};
inline constexpr Shortcut build_too{'B', true, false, "Ctrl+B"};
inline constexpr Shortcut close_tab{'W', true, false, "Ctrl+W"};
inline constexpr Shortcut quit{'Q', true, false, "Ctrl+Q"};
inline constexpr Shortcut next_tab{kTab, true, false, "Ctrl+Tab"};
inline constexpr Shortcut previous_tab{kTab, true, true, "Ctrl+Shift+Tab"};
inline constexpr Shortcut upload{'U', true, false, "Ctrl+U"};
// Both build keys, as the Run menu shows them.
inline constexpr char kBuildLabel[] = "F5 / Ctrl+B";
}  // namespace keys

// Pressed this frame with exactly its modifiers (Alt and Super not held);
// a held key repeats only where `repeat`.
bool pressed(const Shortcut& shortcut, bool repeat = false);

}  // namespace oak::ui

#pragma once

#include <filesystem>

#include "settings/settings.hpp"
#include "welcome/welcome.hpp"

namespace oak::welcome::ui {

// The first screen, in the editor's place while no tab is open: what to
// type, where the code goes, the model server and the setup check, each
// item ready or with the command that mends it (a Copy button puts the
// command on the clipboard). Fills `height`. True when its content changed
// since the last frame, which then should be followed by another.
bool draw_welcome(WelcomeState& state, const Settings& settings, const std::filesystem::path& code_target,
                  float height);

}  // namespace oak::welcome::ui

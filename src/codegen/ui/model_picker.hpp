#pragma once

#include <functional>
#include <string>

#include "codegen/codegen_state.hpp"
#include "settings/settings.hpp"
#include "util/job.hpp"

namespace oak {

// The model server's protocol and model, with a list of the server's models
// to choose from (fetched when the list opens, or with "🔄"). A choice is
// handed to `choose` (which keeps it in settings.toml).
void draw_model_picker(const Settings& settings, CodegenState& state, JobRunner& jobs,
                       const std::function<void(const std::string&)>& choose);

}  // namespace oak

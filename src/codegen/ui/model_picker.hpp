#pragma once

#include "codegen/codegen_state.hpp"
#include "settings/settings.hpp"
#include "util/job.hpp"

namespace oak {

// The model server's protocol and model, with a list of the server's models
// to choose from (fetched when the list opens, or with "🔄"). A choice holds
// for this run.
void draw_model_picker(Settings& settings, CodegenState& state, JobRunner& jobs);

}  // namespace oak

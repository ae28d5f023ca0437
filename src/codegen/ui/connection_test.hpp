#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "codegen/codegen_state.hpp"
#include "settings/settings.hpp"
#include "util/job.hpp"

namespace oak {

// "🔌 Test connection" and what it found: a plain sentence first, the
// server's own reply after it, a line per protocol, and, when another
// protocol is spoken or models are listed, buttons to switch and pick.
// `change` writes one setting (name, value).
void draw_connection_test(CodegenState& state, JobRunner& jobs, const Settings& settings,
                          const std::function<void(std::string_view name, const std::string& value)>& change);

}  // namespace oak

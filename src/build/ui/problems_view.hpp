#pragma once

#include <string>

#include "build/diagnostics.hpp"
#include "util/gui_context.hpp"

namespace oak {
class MyApp;
}

namespace oak::ui {

// "❌ 2 errors  ⚠ 1 warning", or "✅ No problems".
std::string problems_summary(const build::DiagnosticReport& report);

// Beside the log once a build has finished: the summary, "🩹 Fix with
// Model", and one row per diagnostic (severity, message, file:line:col);
// a click on a row opens its place in the editor.
void draw_problems_view(MyApp& app, const GuiContextHandle& ctx);

}  // namespace oak::ui

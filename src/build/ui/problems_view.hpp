#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "build/diagnostics.hpp"
#include "build/problems.hpp"
#include "ui/view.hpp"
#include "util/gui_context.hpp"

namespace oak::ui {

// "❌ 2 errors  ⚠ 1 warning", or "✅ No problems".
std::string problems_summary(const build::DiagnosticReport& report);

// "⚠ Problems", once a build has finished or a language server found
// something: the summary, "🩹 Fix with Model", and one row per diagnostic
// (severity, message, file:line:col, who found it); a click on
// a row opens its place in the editor. A build that failed for its setup
// says what to do under the button, which stays disabled. A build with
// errors (or a setup problem) brings it to the front; one with warnings only
// marks its tab until it is looked at.
class ProblemsView : public View {
 public:
  // What the view reads, and where its clicks go.
  struct Model {
    const build::Problems& problems;
    std::function<bool()> can_fix;
    std::function<void(const GuiContextHandle&)> fix;
    std::function<void(const build::Diagnostic&)> open;
  };
  explicit ProblemsView(Model model) : model_(std::move(model)) {}

  const char* title() const override { return "⚠ Problems"; }
  bool available() const override;
  Attention attention() override;
  void draw(const GuiContextHandle& ctx) override;

 private:
  Model model_;
  // The generation of the problems last judged for attention.
  std::uint64_t judged_ = 0;
  std::uint64_t live_judged_ = 0;
  bool unseen_ = false;
};

}  // namespace oak::ui

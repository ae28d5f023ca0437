#pragma once

#include "ui/view.hpp"
#include "util/output_view.hpp"

namespace oak {
class MyApp;
}

namespace oak::ui {

// "📜 Output": the heading "🖥 Terminal Output" with the panel's close
// button, and the log, read-only, its places in files clickable.
class OutputView : public View {
 public:
  explicit OutputView(MyApp& app) : app_(app) {}

  const char* title() const override { return "📜 Output"; }
  void draw(const GuiContextHandle& ctx) override;

  // The view's copy of the log and its selection.
  OutputViewState state;

 private:
  MyApp& app_;
};

}  // namespace oak::ui

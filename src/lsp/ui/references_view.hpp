#pragma once

#include <cstdint>
#include <functional>

#include "lsp/locations.hpp"
#include "ui/view.hpp"
#include "util/gui_context.hpp"

namespace oak::ui {

// "🔎 References": the places Shift+F12 found, one row per place with its
// file, line, column and the line itself; a click opens the place. It has
// a tab once the first list was asked for, and comes forward with each.
class ReferencesView : public View {
 public:
  struct Model {
    const lsp::ReferenceList& list;
    std::function<void(const lsp::ReferenceRow&)> open;
    // The path as the rows show it (relative to an open folder).
    std::function<std::string(const std::filesystem::path&)> display;
  };
  explicit ReferencesView(Model model) : model_(std::move(model)) {}

  const char* title() const override { return "🔎 References"; }
  bool available() const override { return model_.list.generation() > 0; }
  Attention attention() override;
  void draw(const GuiContextHandle& ctx) override;

 private:
  Model model_;
  std::uint64_t raised_ = 0;
};

}  // namespace oak::ui

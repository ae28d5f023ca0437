#pragma once

#include <cstdint>
#include <functional>

#include "board/memory_state.hpp"
#include "ui/view.hpp"

namespace oak::ui {

// "📊 Memory", once a build for the board has been read: per region of the
// project's memory map a bar with its figures (red, with the overflow, when
// the link did not fit), the split into .text, .rodata, .data, .bss and the
// rest, the allocated sections, and the 20 largest symbols.
class MemoryView : public View {
 public:
  struct Model {
    const board::MemoryState& memory;
    std::function<bool()> dark;
  };
  explicit MemoryView(Model model) : model_(std::move(model)) {}

  const char* title() const override { return "📊 Memory"; }
  bool available() const override;
  Attention attention() override;
  void draw(const GuiContextHandle& ctx) override;

 private:
  Model model_;
  std::uint64_t judged_ = 0;
  bool unseen_ = false;
};

}  // namespace oak::ui

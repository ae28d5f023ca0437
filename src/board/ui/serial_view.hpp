#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "board/serial_monitor.hpp"
#include "platform/serial_port.hpp"
#include "ui/view.hpp"

namespace oak::ui {

// "🔌 Serial": the port and its settings, Connect / Disconnect, what came
// from the board as lines (timestamps, hex, auto-scroll, Clear, Save) and a
// send field with its line ending.
class SerialView : public View {
 public:
  struct Model {
    board::SerialMonitor& monitor;
    // The port the view connects to the first time it is shown (empty: none).
    std::function<std::string()> startup_port;
    // Where Save proposes to write.
    std::function<std::filesystem::path()> save_folder;
  };
  explicit SerialView(Model model);

  const char* title() const override { return "🔌 Serial"; }
  Attention attention() override;
  void draw(const GuiContextHandle& ctx) override;

 private:
  void draw_port_row(const GuiContextHandle& ctx);
  void draw_options_row();
  void draw_lines(const GuiContextHandle& ctx);
  void draw_send_row();
  void draw_save_popup();

  Model model_;
  bool opened_ = false;
  std::string baud_text_;
  std::vector<platform::PortInfo> ports_;
  board::LineFormat format_;
  bool auto_scroll_ = true;
  std::string send_text_;
  std::string save_path_;
  // A sentence about the last send or save that went wrong, or a save that went right.
  std::string message_;
  bool focus_send_ = false;
  std::uint64_t seen_version_ = 0;
  std::uint64_t seen_attachments_ = 0;
};

}  // namespace oak::ui

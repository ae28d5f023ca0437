/*
 * Draws a serial monitor panel from top to bottom: port settings, options, received lines, send
 * field and save popup. The connection, its config, the log and the send history belong to the
 * monitor, which the rows edit and call directly; the view keeps the texts being typed, the
 * display options and what it has already seen. The first draw may connect the startup port.
 * attention() compares the remembered log version and attachment count with the monitor's, and
 * message_ carries the result of an action to the status text in the options row.
 */
#include "board/ui/serial_view.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <charconv>

#include "ui/panels.hpp"
#include "util/file_io.hpp"

namespace oak::ui {
namespace {

using board::LineEnding;
using platform::Parity;
using platform::SerialConfig;

// The names are compared with platform::frame_name to mark the current setting, so they must be
// spelled the way it spells them.
struct Frame {
  const char* name;
  int data_bits;
  Parity parity;
  int stop_bits;
};
constexpr Frame kFrames[] = {
    {"8N1", 8, Parity::none, 1}, {"8E1", 8, Parity::even, 1}, {"8O1", 8, Parity::odd, 1},
    {"8N2", 8, Parity::none, 2}, {"7E1", 7, Parity::even, 1}, {"7O1", 7, Parity::odd, 1},
};

constexpr LineEnding kEndings[] = {LineEnding::none, LineEnding::lf, LineEnding::cr, LineEnding::crlf};

// The whole text has to be the number: from_chars takes no leading space or sign, the end check
// refuses "9600x", and 4294967296 fails as out of range. Empty text and 0 give none as well.
std::optional<std::uint32_t> parse_baud(const std::string& text) {
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
  return value;
}

// A combo the test hooks know by its id, which the toolkit does not tell them.
bool combo(const char* id, const char* preview, ImGuiComboFlags flags = 0) {
  // Taken before BeginCombo, because an open combo makes its popup the current window, where the
  // same text would hash to another id.
  [[maybe_unused]] const ImGuiID item = ImGui::GetID(id);
  const bool open = ImGui::BeginCombo(id, preview, flags);
  [[maybe_unused]] ImGuiContext& g = *ImGui::GetCurrentContext();
  IMGUI_TEST_ENGINE_ITEM_INFO(item, id, 0);
  return open;
}

// Up and Down in the send field walk through the lines sent before.
int history_callback(ImGuiInputTextCallbackData* data) {
  auto* history = static_cast<board::SendHistory*>(data->UserData);
  if (data->EventFlag != ImGuiInputTextFlags_CallbackHistory) return 0;
  // ImGui sends history events only for Up and Down, so whatever is not Up means Down. With no
  // line to show, the typed text stays.
  const std::string* line = data->EventKey == ImGuiKey_UpArrow ? history->older() : history->newer();
  if (!line) return 0;
  data->DeleteChars(0, data->BufTextLen);
  data->InsertChars(0, line->c_str());
  return 0;
}

}  // namespace

SerialView::SerialView(Model model) : model_(std::move(model)) {
  baud_text_ = std::to_string(model_.monitor.config.baud);
}

Attention SerialView::attention() {
  // A source attached from elsewhere (an emulator run) brings the view forward.
  if (model_.monitor.attachments() != seen_attachments_) {
    // Remembered at once, so a change raises the view a single time. The log's version is left for
    // draw_lines() to store, which keeps the hint up until the lines are drawn.
    seen_attachments_ = model_.monitor.attachments();
    return Attention::raise;
  }
  const auto range = model_.monitor.log()->range();
  if (range.version != seen_version_) return Attention::hint;
  return Attention::none;
}

void SerialView::draw(const GuiContextHandle& ctx) {
  board::SerialMonitor& monitor = model_.monitor;
  if (!opened_) {
    // Set before trying, so a startup port that fails to open is not tried again on every frame.
    opened_ = true;
    const std::string port = model_.startup_port ? model_.startup_port() : std::string();
    if (!port.empty() && !monitor.connected() && !monitor.released()) {
      monitor.port_path = port;
      monitor.connect(ctx);
    }
  }
  draw_port_row(ctx);
  draw_options_row();
  const float send_row = ImGui::GetFrameHeightWithSpacing();
  ImGui::BeginChild("serial_lines", ImVec2(0, -send_row), true, ImGuiWindowFlags_HorizontalScrollbar);
  draw_lines(ctx);
  ImGui::EndChild();
  draw_send_row();
  draw_save_popup();
}

void SerialView::draw_port_row(const GuiContextHandle& ctx) {
  board::SerialMonitor& monitor = model_.monitor;
  const bool live = monitor.connected();
  ImGui::AlignTextToFramePadding();
  label("Port");
  ImGui::SameLine();
  ImGui::BeginDisabled(live);
  ImGui::SetNextItemWidth(ImGui::GetFontSize() * 16);
  text_field("##serial_port", monitor.port_path);
  ImGui::SameLine(0, 0);
  if (combo("##serial_ports", nullptr, ImGuiComboFlags_NoPreview | ImGuiComboFlags_HeightLarge)) {
    // Devices are listed once as the popup opens, not on every frame it stays open.
    if (ImGui::IsWindowAppearing()) ports_ = platform::list_serial_ports();
    if (ports_.empty()) label("No serial devices found; type a path");
    for (const auto& port : ports_) {
      const std::string text = port.description.empty() ? port.path : port.path + "  " + port.description;
      if (ImGui::Selectable(text.c_str(), port.path == monitor.port_path)) monitor.port_path = port.path;
    }
    ImGui::EndCombo();
  }
  ImGui::SameLine();
  label("Baud");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(ImGui::GetFontSize() * 5.5f);
  // Text that does not parse leaves the last good rate in the config; Connect checks the text
  // again and refuses it with a message.
  if (text_field("##serial_baud", baud_text_))
    if (auto baud = parse_baud(baud_text_)) monitor.config.baud = *baud;
  ImGui::SameLine(0, 0);
  if (combo("##serial_bauds", nullptr, ImGuiComboFlags_NoPreview | ImGuiComboFlags_HeightLarge)) {
    for (const std::uint32_t baud : platform::common_baud_rates()) {
      const std::string text = std::to_string(baud);
      if (ImGui::Selectable(text.c_str(), baud == monitor.config.baud)) {
        monitor.config.baud = baud;
        baud_text_ = text;
      }
    }
    ImGui::EndCombo();
  }
  ImGui::SameLine();
  ImGui::SetNextItemWidth(ImGui::GetFontSize() * 4);
  const std::string frame = platform::frame_name(monitor.config);
  if (combo("##serial_frame", frame.c_str())) {
    for (const Frame& f : kFrames)
      if (ImGui::Selectable(f.name, frame == f.name)) {
        monitor.config.data_bits = f.data_bits;
        monitor.config.parity = f.parity;
        monitor.config.stop_bits = f.stop_bits;
      }
    ImGui::EndCombo();
  }
  ImGui::EndDisabled();
  ImGui::SameLine();
  // A released port also offers Disconnect, so Connect cannot be pressed while the port is given
  // up for an upload.
  if (live || monitor.released()) {
    if (ImGui::Button("Disconnect")) monitor.disconnect();
  } else if (ImGui::Button("Connect")) {
    if (!parse_baud(baud_text_)) {
      message_ = "❌ The baud rate must be a whole number above 0";
    } else {
      message_.clear();
      monitor.connect(ctx);
      focus_send_ = true;
    }
  }
}

void SerialView::draw_options_row() {
  ImGui::Checkbox("Timestamps", &format_.timestamps);
  ImGui::SameLine();
  ImGui::Checkbox("Hex", &format_.hex);
  ImGui::SameLine();
  ImGui::Checkbox("Auto-scroll", &auto_scroll_);
  ImGui::SameLine();
  if (ImGui::Button("🧹 Clear")) model_.monitor.log()->clear();
  ImGui::SameLine();
  if (ImGui::Button("💾 Save")) {
    // Proposed only while the path is empty, so a path the user typed is offered again next time.
    if (save_path_.empty()) {
      const std::filesystem::path folder = model_.save_folder ? model_.save_folder() : std::filesystem::path();
      save_path_ = (folder / "serial.log").string();
    }
    ImGui::OpenPopup("Save the serial log");
  }
  ImGui::SameLine();
  // A message hides the monitor's own state until a Connect or a successful send clears it.
  label(message_.empty() ? model_.monitor.state_text().c_str() : message_.c_str());
}

void SerialView::draw_lines(const GuiContextHandle& ctx) {
  const auto& log = model_.monitor.log();
  const auto range = log->range();
  // Storing the version here is what ends the hint from attention().
  const bool grew = std::exchange(seen_version_, range.version) != range.version;
  // Following the newest line until the user scrolls up, and again once
  // they scroll back to the end.
  const bool follow = auto_scroll_ && ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1.0f;
  ImGuiListClipper clipper;
  clipper.Begin(static_cast<int>(range.end - range.first));
  while (clipper.Step()) {
    // Only the rows in view are copied out of the log, and formatted.
    const auto lines = log->lines(range.first + static_cast<std::uint64_t>(clipper.DisplayStart),
                                  static_cast<std::size_t>(clipper.DisplayEnd - clipper.DisplayStart));
    for (const auto& line : lines) label(board::format_line(line, format_).c_str());
    // Lines dropped since the range was taken leave the rest of the rows empty.
    for (auto i = static_cast<int>(lines.size()); i < clipper.DisplayEnd - clipper.DisplayStart; ++i)
      ImGui::NewLine();
  }
  if (follow) {
    ImGui::SetScrollHereY(1.0f);
    // The scroll takes effect on the next frame, which nothing else may ask for.
    if (grew && ctx) ctx->request_repaint();
  }
}

void SerialView::draw_send_row() {
  board::SerialMonitor& monitor = model_.monitor;
  const float ending_width = ImGui::GetFontSize() * 5;
  const float send_width = ImGui::CalcTextSize("Send").x + ImGui::GetStyle().FramePadding.x * 2;
  ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - ending_width - send_width -
                          ImGui::GetStyle().ItemSpacing.x * 2);
  // Must come right before the field, as it gives the focus to the next item; the exchange makes
  // it happen once per request.
  if (std::exchange(focus_send_, false)) ImGui::SetKeyboardFocusHere();
  bool send = ImGui::InputText("##serial_send", &send_text_,
                               ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackHistory,
                               history_callback, &monitor.history);
  if (send) focus_send_ = true;  // Enter keeps the field for the next line
  ImGui::SameLine();
  ImGui::SetNextItemWidth(ending_width);
  if (combo("##serial_ending", board::line_ending_name(monitor.ending))) {
    for (const LineEnding e : kEndings)
      if (ImGui::Selectable(board::line_ending_name(e), e == monitor.ending)) monitor.ending = e;
    ImGui::EndCombo();
  }
  ImGui::SameLine();
  // The button comes first in the expression so that it is drawn even on the frame when Enter
  // already asked to send.
  send = ImGui::Button("Send") || send;
  if (!send) return;
  if (auto sent = monitor.send(send_text_); !sent) {
    message_ = "❌ " + sent.error().message;
  } else {
    message_.clear();
    send_text_.clear();
  }
}

void SerialView::draw_save_popup() {
  // The id has to match the one opened in draw_options_row(), and EndPopup may be called only when
  // this returns true.
  if (!ImGui::BeginPopup("Save the serial log")) return;
  close_popup_on_escape();
  label("Save the lines shown, as shown, to:");
  ImGui::SetNextItemWidth(ImGui::GetFontSize() * 30);
  if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
  const bool enter = ImGui::InputText("##serial_save_path", &save_path_, ImGuiInputTextFlags_EnterReturnsTrue);
  if (ImGui::Button("💾 Save##serial_save") || enter) {
    // The log is written with the current timestamp and hex options. The popup closes on failure
    // too; the path is kept and the message says what went wrong.
    const auto written = write_file_atomically(save_path_, model_.monitor.log()->text(format_));
    message_ = written ? "✅ Saved to " + save_path_ : "❌ Could not save " + save_path_ + ": " + written.error().message;
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  if (ImGui::Button("Cancel")) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

}  // namespace oak::ui

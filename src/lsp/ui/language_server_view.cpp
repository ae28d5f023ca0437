/*
 * Shows the state of the language servers in two places: a tab with their log and a one-line
 * status. The tab hints for attention when a number summed over the servers differs from the one
 * judged last, and drawing the tab clears the hint. The status line is first gathered into parts,
 * which the width function and the drawing function both walk, so a change to the layout of one
 * must be made in the other too. A failed server gets a restart button in both places.
 */
#include "lsp/ui/language_server_view.hpp"

#include <imgui.h>

#include <string>
#include <vector>

#include "ui/fonts.hpp"
#include "ui/log_view.hpp"
#include "ui/panels.hpp"

namespace oak::ui {
namespace {

// Whose trouble asks for the user: stopped for good, or never installed.
std::uint64_t troubles_mark(const lsp::Client& client) {
  // Message counts and failures share one number: two shown messages and one failed server give 2
  // + 1000003 = 1000005.
  std::uint64_t mark = 0;
  for (const auto& server : client.servers()) {
    mark += server->shown_messages();
    if (server->state() == lsp::Server::State::failed) mark += 1000003;
  }
  return mark;
}

// The server's trouble line with its button; true when it drew one.
bool trouble_line(lsp::Server& server, int index) {
  const std::string trouble = server.trouble();
  if (trouble.empty()) return false;
  ImGui::AlignTextToFramePadding();
  label(trouble.c_str());
  if (server.state() == lsp::Server::State::failed) {
    ImGui::SameLine();
    // The buttons share one label, so without the index ImGui would give those of two failed
    // servers the same ID.
    ImGui::PushID(index);
    if (ImGui::SmallButton("🔄 Restart")) server.restart();
    ImGui::PopID();
  }
  return true;
}

}  // namespace

bool LanguageServerView::available() const { return !client_.servers().empty(); }

Attention LanguageServerView::attention() {
  const std::uint64_t mark = troubles_mark(client_);
  if (mark != judged_) {
    judged_ = mark;
    unseen_ = true;
  }
  return unseen_ ? Attention::hint : Attention::none;
}

void LanguageServerView::draw(const GuiContextHandle&) {
  unseen_ = false;
  int index = 0;
  for (const auto& server : client_.servers()) {
    trouble_line(*server, index++);
    if (const std::string line = server->progress(); !line.empty()) label(line.c_str());
  }
  const bool changed = take_in(state_, client_.log());
  ImGui::BeginChild("language_server_log", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
  ImGui::PushFont(font(FontRole::Mono));
  draw_log_view(state_);
  ImGui::PopFont();
  // Jumps to the newest line only when the log changed, so a reader who scrolled up stays put
  // while nothing arrives. It has to run inside the child, after the text.
  if (changed) ImGui::SetScrollHereY(1.0f);
  ImGui::EndChild();
}

namespace {

// The servers' progress and stops, as one line.
struct StatusParts {
  std::vector<std::string> texts;
  std::vector<lsp::Server*> restart;  // for each text: the server a button restarts, or null
};

StatusParts status_parts(const lsp::Client& client) {
  StatusParts parts;
  for (const auto& server : client.servers()) {
    if (server->state() == lsp::Server::State::failed) {
      parts.texts.push_back(server->trouble());
      // Both vectors grow together, because the callers index them with the same number.
      parts.restart.push_back(server.get());
    }
    if (std::string line = server->progress(); !line.empty()) {
      parts.texts.push_back(std::move(line));
      parts.restart.push_back(nullptr);
    }
  }
  return parts;
}

constexpr float kGap = 12.0f;

}  // namespace

float language_status_width(const lsp::Client& client) {
  const StatusParts parts = status_parts(client);
  float width = 0;
  const ImGuiStyle& style = ImGui::GetStyle();
  for (std::size_t i = 0; i < parts.texts.size(); ++i) {
    // The gap counts from the second text on: widths of 100 and 50 without buttons make 100 + 12 +
    // 50 = 162.
    width += ImGui::CalcTextSize(parts.texts[i].c_str()).x + (i > 0 ? kGap : 0);
    if (parts.restart[i])
      width += style.ItemSpacing.x + ImGui::CalcTextSize("🔄 Restart").x + style.FramePadding.x * 2;
  }
  return width;
}

void draw_language_status(lsp::Client& client) {
  const StatusParts parts = status_parts(client);
  for (std::size_t i = 0; i < parts.texts.size(); ++i) {
    if (i > 0) ImGui::SameLine(0.0f, kGap);
    label(parts.texts[i].c_str());
    if (!parts.restart[i]) continue;
    ImGui::SameLine();
    ImGui::PushID(static_cast<int>(i));
    if (ImGui::SmallButton("🔄 Restart")) parts.restart[i]->restart();
    ImGui::PopID();
  }
}

}  // namespace oak::ui

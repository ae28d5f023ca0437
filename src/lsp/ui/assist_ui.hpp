#pragma once

#include <imgui.h>

#include <string>

#include "lsp/assist.hpp"
#include "util/gui_context.hpp"

namespace oak::editor {
struct TabEditor;
}

namespace oak::lsp::ui {

// Where the editor drew its text this frame.
struct EditorGeometry {
  ImVec2 origin;
  float cell_width = 0.0f;
  float line_height = 0.0f;
  bool hovered = false;  // the pointer is over the text
};

// What the features work on this frame: the shown tab and its editor.
struct AssistFrame {
  Assist& assist;
  Client& client;
  Tab& tab;
  editor::TabEditor& editor;
  const AssistServices& services;
};

// While the editor has the keyboard, before its own keys: an open popup
// takes Up/Down/Enter/Tab/Escape, and the feature keys act (Ctrl+Space,
// F12, Shift+F12, F2, Ctrl+., Alt+Left). True when this frame's keys are
// taken. `typed` receives the characters about to be typed.
bool take_keys(AssistFrame& f, std::string& typed);

// After the editor: tells the features what typing did, then draws the
// completion list, signature help, the rename field, the quick fixes, the
// hover tooltip, and goes to a definition on Ctrl+click.
void draw_over_editor(AssistFrame& f, const EditorGeometry& geometry, const std::string& typed,
                      const GuiContextHandle& ctx);

// The inlay hints in the visible lines, dimmed, after the place they name.
void draw_inlay_hints(const std::vector<Assist::InlayHint>& hints, const editor::EditorModel& model, ImDrawList& dl,
                      const EditorGeometry& geometry, std::size_t first_line, std::size_t last_line);

// Seconds the pointer rests before a hover is asked for.
inline constexpr double kHoverDelay = 0.5;

}  // namespace oak::lsp::ui

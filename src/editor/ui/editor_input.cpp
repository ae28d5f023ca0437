/*
 * Turns one frame of ImGui keyboard state into calls on the editor model. At most one key command
 * runs per frame, chosen by the order of the tests, and the typed characters are inserted after
 * it. Claiming keys is a separate step that keeps ImGui's own navigation from acting on the same
 * presses.
 */
#include "editor/ui/editor_input.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "editor/editor_model.hpp"
#include "util/text.hpp"

namespace oak::editor::ui {
namespace {

// The last argument turns on key repeat, so holding an arrow or Backspace keeps acting.
bool pressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), true); }

// Typed characters as UTF-8, control characters left out (keys handle
// them); the queue is consumed either way.
std::string take_typed_text(bool ignore) {
  ImGuiIO& io = ImGui::GetIO();
  std::string typed;
  if (!ignore) {
    for (const ImWchar c : io.InputQueueCharacters) {
      const auto cp = static_cast<unsigned int>(c);
      // Leaves out the C0 and C1 control ranges, DEL, surrogates and values past the end of
      // Unicode. A carriage return queued by Enter, 0x0D, is dropped here, so the line break comes
      // from newline() alone.
      if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0) || (cp >= 0xD800 && cp <= 0xDFFF) ||
          cp > 0x10FFFF)
        continue;
      // Four bytes for the longest UTF-8 sequence and one for the terminator.
      char buf[5];
      typed += ImTextCharToUtf8(buf, cp);
    }
  }
  io.InputQueueCharacters.resize(0);
  return typed;
}

}  // namespace

void claim_editor_keys() {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  // The bits are added to the masks, so claims already made for the active item are kept.
  g.ActiveIdUsingNavDirMask |= (1 << ImGuiDir_Left) | (1 << ImGuiDir_Right) | (1 << ImGuiDir_Up) |
                               (1 << ImGuiDir_Down);
  // Without this claim, ImGui's navigation would answer Escape by deactivating the active item.
  g.ActiveIdUsingNavInputMask |= (1 << ImGuiNavInput_Cancel);
  g.ActiveIdUsingKeyInputMask |= (ImU64(1) << ImGuiKey_Home) | (ImU64(1) << ImGuiKey_End) |
                                 (ImU64(1) << ImGuiKey_PageUp) | (ImU64(1) << ImGuiKey_PageDown) |
                                 (ImU64(1) << ImGuiKey_Tab);
}

bool apply_keyboard(EditorModel& model, std::size_t page_lines) {
  using Move = EditorModel::Move;
  const ImGuiIO& io = ImGui::GetIO();
  const bool osx = io.ConfigMacOSXBehaviors;
  // The other modifier must be up, so Ctrl and Super held together trigger no shortcut on either
  // platform.
  const bool shortcut = osx ? (io.KeySuper && !io.KeyCtrl) : (io.KeyCtrl && !io.KeySuper);
  const bool by_word = osx ? io.KeyAlt : io.KeyCtrl;
  const bool shift = io.KeyShift;
  const bool to_ends = osx ? io.KeySuper : io.KeyCtrl;  // Home/End to the buffer's ends

  bool acted = true;
  // The first key that matches wins: with Left and Backspace pressed in the same frame, only the
  // move happens.
  if (pressed(ImGuiKey_LeftArrow)) {
    model.move(by_word ? Move::word_left : Move::char_left, shift);
  } else if (pressed(ImGuiKey_RightArrow)) {
    model.move(by_word ? Move::word_right : Move::char_right, shift);
  } else if (pressed(ImGuiKey_UpArrow)) {
    model.move(Move::line_up, shift);
  } else if (pressed(ImGuiKey_DownArrow)) {
    model.move(Move::line_down, shift);
  } else if (pressed(ImGuiKey_PageUp)) {
    model.move(Move::page_up, shift, page_lines);
  } else if (pressed(ImGuiKey_PageDown)) {
    model.move(Move::page_down, shift, page_lines);
  } else if (pressed(ImGuiKey_Home)) {
    model.move(to_ends ? Move::doc_start : Move::home, shift);
  } else if (pressed(ImGuiKey_End)) {
    model.move(to_ends ? Move::doc_end : Move::end, shift);
  } else if (pressed(ImGuiKey_Backspace)) {
    model.backspace(by_word);
  } else if (pressed(ImGuiKey_Delete)) {
    model.delete_forward(by_word);
  } else if (pressed(ImGuiKey_Enter) || pressed(ImGuiKey_KeyPadEnter)) {
    model.newline();
  } else if (pressed(ImGuiKey_Tab) && !io.KeyCtrl) {  // Ctrl+Tab switches tabs
    if (shift) {
      model.outdent();
    } else {
      model.indent();
    }
  } else if (shortcut && pressed(ImGuiKey_A)) {
    model.select_all();
  } else if (shortcut && pressed(ImGuiKey_C)) {
    // With nothing selected the clipboard keeps its contents. The key still counts as handled, so
    // the function returns true.
    if (!model.selection().empty()) ImGui::SetClipboardText(model.selected_text().c_str());
  } else if (shortcut && pressed(ImGuiKey_X)) {
    if (!model.selection().empty()) ImGui::SetClipboardText(model.cut().c_str());
  } else if (shortcut && pressed(ImGuiKey_V)) {
    // The clipboard may hold nothing, or bytes that are not UTF-8.
    if (const char* clip = ImGui::GetClipboardText()) model.paste(utf8_lossy(clip));
  } else if (shortcut && pressed(ImGuiKey_Z)) {
    if (shift) {
      model.redo();
    } else {
      model.undo();
    }
  } else if (shortcut && pressed(ImGuiKey_Y)) {
    model.redo();
  } else {
    acted = false;
  }

  // Ctrl with Alt is let through because Windows reports AltGr that way, and many layouts type
  // characters such as '@' with it.
  const bool ignore_chars = (io.KeyCtrl && !io.KeyAlt) || (osx && io.KeySuper);
  const std::string typed = take_typed_text(ignore_chars);
  if (!typed.empty()) {
    // Runs after the key command, so Backspace and a letter arriving in one frame delete first and
    // then insert.
    model.type_text(typed);
    acted = true;
  }
  return acted;
}

}  // namespace oak::editor::ui

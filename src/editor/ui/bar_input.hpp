#pragma once

#include <string>

namespace oak::ui {

// Keys and fields of the bars above the editor (find, go to line).

// The bars' fields. Their shortcuts work while one of them has the
// keyboard, as in the editor, but not while another text field does.
inline constexpr char kFindQueryField[] = "##find_query";
inline constexpr char kFindReplacementField[] = "##find_replacement";
inline constexpr char kLineField[] = "##go_to_line";

// Native key codes: the window backend reports letters by their upper-case
// ASCII code.
inline constexpr int kKeyF = 'F';
inline constexpr int kKeyG = 'G';
inline constexpr int kKeyH = 'H';
inline constexpr int kKeyF3 = 292;

// True when the bars' keys may act this frame: no popup is open and no
// text field outside the bars is being typed in. Call it in the ID scope
// the bars are drawn in, before drawing them.
bool bar_keys_free();

// `native_key` pressed this frame with Ctrl held (and not Alt, which makes
// other characters on some keyboards).
bool ctrl_pressed(int native_key);
bool escape_pressed();
bool enter_pressed();

struct FieldOutcome {
  bool active = false;   // has the keyboard
  bool entered = false;  // Enter left it this frame
};

// A one-line field of a bar. Escape leaves it keeping what was typed (the
// toolkit's Escape would put back the text from before). `focus` gives it
// the keyboard, with its text selected when `select_all`. Enter takes the
// keyboard away; the caller gives it back with
// ImGui::SetKeyboardFocusHere(-1) right after, when it stays.
FieldOutcome bar_field(const char* id, const char* hint, std::string& text, float width, bool focus,
                       bool select_all);

}  // namespace oak::ui

#pragma once

#include "util/gui_context.hpp"
#include "util/shared_cell.hpp"

#include <string>

namespace oak {
class MyApp;
}

namespace oak::ui {

// Right panel: theme, auto-scroll and the settings in effect.
void draw_settings_panel(MyApp& app);

// The "⚙️ Settings" window, while it is open.
void draw_settings_editor(MyApp& app);

// A heading in the heading font.
void heading(const char* text);

// Plain text that headless tests can find by its text.
void label(const char* text);

// A one-line text field bound to `text`, whose characters the fonts are
// asked for.
bool text_field(const char* id, std::string& text);

// A button that Enter and Space press too while it has the keyboard focus,
// which a caller gives it with ImGui::SetKeyboardFocusHere (on Tab, say) and
// a click or another widget takes away; it shows a focus frame meanwhile.
bool keyboard_button(const char* label);

// Opens the modal question `name` centred in the window, where it is drawn
// (so in the ID scope of the caller); true while it is shown, and the caller
// then ends it with ImGui::EndPopup().
bool begin_question(const char* name);

// Call inside a menu or context menu: Escape closes it, as in any desktop
// program (the toolkit does so only with keyboard navigation, which the
// editor cannot share).
void close_popup_on_escape();

}  // namespace oak::ui

#pragma once

#include <imgui.h>

#include <string>

namespace oak::workspace::ui {

// A push button showing `text` exactly as it is: file names may hold "##",
// which the toolkit's own labels would read as the start of an id.
bool literal_button(const std::string& text);

// A framed header that opens a body one level indented, its open state kept
// by the toolkit under the id of the whole `text` within the current id
// scope; starts closed. (The frame shows the text only up to a "##".)
// When it returns true, end the body with ImGui::TreePop() (unless `extra`
// holds ImGuiTreeNodeFlags_NoTreePushOnOpen).
bool literal_header(const std::string& text, ImGuiTreeNodeFlags extra = ImGuiTreeNodeFlags_None);

// A context menu on the last item, opened by a secondary click, under an id
// of the caller's choosing. When it returns true, end with ImGui::EndPopup().
bool begin_item_menu(ImGuiID menu_id);

}  // namespace oak::workspace::ui

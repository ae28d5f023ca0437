#pragma once

#include <imgui.h>

namespace oak::ui {

// The window's colour scheme, dark or light. Panels, frames and the editor
// take their colours from here so the two themes stay consistent.
struct Visuals {
  bool dark = true;
  ImVec4 panel_fill;            // side panels, editor frame
  ImVec4 extreme_bg;            // prompt frame, text fields
  ImVec4 noninteractive_bg;     // editor frame stroke
  ImVec4 hyperlink;             // editor header
  ImVec4 text;
  ImVec4 weak_text;             // line numbers, settings values
  ImVec4 diff_added_bg;         // behind added lines, under `text`
  ImVec4 diff_removed_bg;       // behind removed lines, under `text`
  ImVec4 diff_marker;           // the review's chosen hunk
};

Visuals visuals(bool dark);

// Installs the complete dark or light visuals into the current context.
void install_visuals(bool dark);

}  // namespace oak::ui

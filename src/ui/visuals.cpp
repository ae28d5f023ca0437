/*
 * Builds the dark or light palette and writes part of it, with spacing and rounding shared by both
 * themes, into the current ImGui style. The palette function touches no ImGui state, so it can be
 * called at any time, while installing needs a current context.
 */
#include "ui/visuals.hpp"

namespace oak::ui {
namespace {

// Scales 0 to 255 down to ImGui's 0 to 1 without clamping: grey(27) gives about 0.106 in each
// channel.
ImVec4 grey(int v, float a = 1.0f) {
  const float f = static_cast<float>(v) / 255.0f;
  return ImVec4(f, f, f, a);
}

ImVec4 rgb(int r, int g, int b) {
  return ImVec4(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                static_cast<float>(b) / 255.0f, 1.0f);
}

}  // namespace

Visuals visuals(bool dark) {
  Visuals v;
  v.dark = dark;
  if (dark) {
    v.panel_fill = grey(27);
    v.extreme_bg = grey(10);
    v.noninteractive_bg = grey(27);
    v.hyperlink = rgb(90, 170, 255);
    v.text = grey(210);
    v.weak_text = grey(140);
    // Dim fills, so the light text over them keeps its contrast.
    v.diff_added_bg = rgb(30, 70, 40);
    v.diff_removed_bg = rgb(90, 35, 40);
    v.diff_marker = rgb(90, 170, 255);
  } else {
    v.panel_fill = grey(248);
    v.extreme_bg = grey(255);
    v.noninteractive_bg = grey(248);
    v.hyperlink = rgb(0, 155, 255);
    v.text = grey(40);
    v.weak_text = grey(120);
    v.diff_added_bg = rgb(205, 240, 210);
    v.diff_removed_bg = rgb(250, 210, 212);
    v.diff_marker = rgb(0, 110, 220);
  }
  return v;
}

void install_visuals(bool dark) {
  ImGuiStyle& style = ImGui::GetStyle();
  // The stock colours go in first because they fill the colour table; run later, they would
  // overwrite the entries set below.
  if (dark) {
    ImGui::StyleColorsDark(&style);
  } else {
    ImGui::StyleColorsLight(&style);
  }
  const Visuals v = visuals(dark);
  style.Colors[ImGuiCol_WindowBg] = v.panel_fill;
  // Zero alpha lets the fill of the window behind show through a child window.
  style.Colors[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
  style.Colors[ImGuiCol_MenuBarBg] = v.panel_fill;
  style.Colors[ImGuiCol_Text] = v.text;
  style.Colors[ImGuiCol_TextDisabled] = v.weak_text;
  style.Colors[ImGuiCol_FrameBg] = dark ? grey(45) : grey(230);
  style.Colors[ImGuiCol_Border] = dark ? grey(60) : grey(190);
  style.WindowRounding = 0.0f;
  style.WindowBorderSize = 1.0f;
  style.FrameRounding = 3.0f;
  style.ChildRounding = 6.0f;
  style.PopupRounding = 4.0f;
  style.GrabRounding = 3.0f;
  style.ItemSpacing = ImVec2(8.0f, 6.0f);
  style.FramePadding = ImVec2(6.0f, 4.0f);
  style.WindowPadding = ImVec2(8.0f, 8.0f);
}

}  // namespace oak::ui

// A toolkit context without a window, for benchmarks that draw whole frames.
#pragma once

#include <imgui.h>

namespace oak::bench {

struct HeadlessContext {
  HeadlessContext() {
    ctx = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280, 800);
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;
  }
  ~HeadlessContext() { ImGui::DestroyContext(ctx); }
  HeadlessContext(const HeadlessContext&) = delete;
  HeadlessContext& operator=(const HeadlessContext&) = delete;
  ImGuiContext* ctx;
};

// Stands in for the backend's texture upload: the atlas is built once and
// given a dummy texture id.
inline void build_atlas() {
  ImGuiIO& io = ImGui::GetIO();
  if (!io.Fonts->IsBuilt()) {
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(1));
}

}  // namespace oak::bench

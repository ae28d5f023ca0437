#pragma once

#include <imgui.h>

#include <cstdint>

namespace oak::ui {

// A fingerprint of everything a frame would put on screen: two frames with
// the same digest draw the same pixels (given the same font texture), so the
// second need not be rendered at all. Frames drawn for input that changed
// nothing visible (a pointer moving over still widgets, a pointer blink)
// then cost no rendering.
std::uint64_t frame_digest(const ImDrawData& data);

}  // namespace oak::ui

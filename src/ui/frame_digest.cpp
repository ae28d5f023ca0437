/*
 * Folds a frame's draw data into one 64-bit value: list count and display geometry first, then the
 * vertex bytes, index bytes and commands of each draw list. Every step mixes into the running
 * value, so the order of lists and commands counts too. Compare digests only within one run:
 * texture pointers go in, and std::hash promises equal results only inside a single execution.
 */
#include "ui/frame_digest.hpp"

#include <functional>
#include <string_view>

namespace oak::ui {
namespace {

template <class T>
std::uint64_t bytes_hash(const T* data, int count) {
  return std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(data), static_cast<std::size_t>(count) * sizeof(T)));
}

std::uint64_t mix(std::uint64_t seed, std::uint64_t value) {
  return seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}

}  // namespace

std::uint64_t frame_digest(const ImDrawData& data) {
  std::uint64_t h = mix(0, static_cast<std::uint64_t>(data.CmdListsCount));
  const float geometry[] = {data.DisplayPos.x, data.DisplayPos.y, data.DisplaySize.x, data.DisplaySize.y,
                            data.FramebufferScale.x, data.FramebufferScale.y};
  h = mix(h, bytes_hash(geometry, 6));
  for (int i = 0; i < data.CmdListsCount; ++i) {
    const ImDrawList& list = *data.CmdLists[i];
    h = mix(h, bytes_hash(list.VtxBuffer.Data, list.VtxBuffer.Size));
    h = mix(h, bytes_hash(list.IdxBuffer.Data, list.IdxBuffer.Size));
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      const float clip[] = {cmd.ClipRect.x, cmd.ClipRect.y, cmd.ClipRect.z, cmd.ClipRect.w};
      h = mix(h, bytes_hash(clip, 4));
      h = mix(h, reinterpret_cast<std::uintptr_t>(cmd.TextureId));
      // Vertex offset in the upper 32 bits, index offset in the lower: 1 and 6 give 0x100000006.
      h = mix(h, (static_cast<std::uint64_t>(cmd.VtxOffset) << 32) ^ cmd.IdxOffset);
      h = mix(h, cmd.ElemCount);
      // A callback draws what no buffer shows; such a frame is never the same.
      if (cmd.UserCallback) h = mix(h, reinterpret_cast<std::uintptr_t>(&cmd) ^ static_cast<std::uint64_t>(ImGui::GetFrameCount()));
    }
  }
  return h;
}

}  // namespace oak::ui

/*
 * Draws the protocol line and, for protocols other than oakbench, a model combo with a refresh
 * button and a note on the API key. The combo draws from the ModelList in state.models, which
 * codegen::fetch_models is asked to fill when the list first opens or the button is pressed. A
 * choice goes to `choose` and is not stored here.
 */
#include "codegen/ui/model_picker.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "codegen/codegen_actions.hpp"
#include "codegen/model_backend.hpp"
#include "ui/fonts.hpp"
#include "ui/panels.hpp"

namespace oak {
namespace {

void model_combo(const Settings& settings, CodegenState& state, JobRunner& jobs,
                 const std::function<void(const std::string&)>& choose) {
  // A copy, so the whole frame draws one state of the list even if a fetch is started meanwhile.
  const ModelList list = state.models.get();
  const std::string preview = settings.model.empty() ? "(no model chosen)" : settings.model;
  ui::want_glyphs(preview, ImGui::GetFont());
  const float refresh_width = ImGui::CalcTextSize("🔄").x + ImGui::GetStyle().FramePadding.x * 2;
  // A negative width leaves that much room on the right. With a 16 pixel icon, padding of 4 and
  // spacing of 8, the combo stops 32 pixels short of the edge.
  ImGui::SetNextItemWidth(-(refresh_width + ImGui::GetStyle().ItemSpacing.x));
  // Taken before BeginCombo, since an open combo makes its popup the current window and the same
  // label would hash differently there.
  [[maybe_unused]] const ImGuiID combo_id = ImGui::GetID("##model");
  const bool open = ImGui::BeginCombo("##model", preview.c_str());
  // The toolkit gives a combo no label for the test hooks; name it here.
  [[maybe_unused]] ImGuiContext& g = *ImGui::GetCurrentContext();
  IMGUI_TEST_ENGINE_ITEM_INFO(combo_id, "##model", 0);
  if (open) {
    // Only the popup's first frame asks, and only while nothing is known; after a failure the
    // refresh button is the way to ask again.
    if (ImGui::IsWindowAppearing() && list.state == ModelList::State::unknown)
      codegen::fetch_models(jobs, state, settings);
    switch (list.state) {
      // The copy still says unknown in the frame that starts the fetch, so both states read the
      // same.
      case ModelList::State::unknown:
      case ModelList::State::fetching: ImGui::TextDisabled("Asking the server..."); break;
      case ModelList::State::failed: ImGui::TextWrapped("❌ %s", list.error.c_str()); break;
      case ModelList::State::fetched:
        if (list.names.empty()) ImGui::TextDisabled("The server lists no models");
        for (const std::string& name : list.names) {
          ui::want_glyphs(name, ImGui::GetFont());
          if (ImGui::Selectable(name.c_str(), name == settings.model) && name != settings.model) choose(name);
        }
        break;
    }
    ImGui::EndCombo();
  }
  ImGui::SameLine();
  if (ImGui::Button("🔄")) codegen::fetch_models(jobs, state, settings);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Ask the server for its models");
}

}  // namespace

void draw_model_picker(const Settings& settings, CodegenState& state, JobRunner& jobs,
                       const std::function<void(const std::string&)>& choose) {
  const std::string protocol = "Protocol: " + settings.model_server_protocol;
  ui::label(protocol.c_str());
  if (protocol_of(settings) == ModelProtocol::oakbench) return;
  ImGui::TextUnformatted("Model:");
  model_combo(settings, state, jobs, choose);
  ImGui::PushTextWrapPos(0.0f);
  // Tells only whether a key is set; its text is not drawn.
  ImGui::TextDisabled(settings.api_key.empty() ? "API key: none (OAKBENCH_API_KEY is not set)"
                                                   : "API key: set from OAKBENCH_API_KEY");
  ImGui::PopTextWrapPos();
}

}  // namespace oak

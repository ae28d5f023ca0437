/*
 * Draws the connection test for a model server and turns its answers into setting changes. Each
 * frame starts from the job in state.probe: with none there is only the button, a running one
 * disables the button, and a finished one is drawn from its outcome. That outcome is shown only
 * for the address now in settings, as a headline, a line per protocol, a button to switch and a
 * list of models. Clicks leave through `change`; the drawing functions keep no state between
 * frames.
 */
#include "codegen/ui/connection_test.hpp"

#include <imgui.h>

#include <algorithm>
#include <cfloat>

#include "codegen/codegen_actions.hpp"
#include "ui/fonts.hpp"
#include "ui/panels.hpp"

namespace oak {
namespace {

void wrapped(const std::string& text, bool dim = false) {
  ui::want_glyphs(text, ImGui::GetFont());
  ImGui::PushTextWrapPos(0.0f);
  // Server text may hold percent signs, so it goes in as an argument and not as the format.
  if (dim) ImGui::TextDisabled("%s", text.c_str());
  else ui::label(text.c_str());
  ImGui::PopTextWrapPos();
}

// A 404 from /api/tags ends as "❌ 404 to /api/tags"; a listing of one model ends in "lists 1
// model".
std::string finding_line(const ProtocolFinding& f) {
  std::string line = std::string(protocol_name(f.protocol)) + ": ";
  if (f.speaks) {
    line += "✅ " + f.path;
    if (f.protocol != ModelProtocol::oakbench)
      line += " lists " + std::to_string(f.models.size()) + (f.models.size() == 1 ? " model" : " models");
    else line += " answers";
  } else if (f.answered) {
    line += "❌ " + std::to_string(f.status) + " to " + f.path;
  } else {
    line += "❌ no answer to " + f.path;
  }
  return line;
}

void model_choice(const ProtocolFinding& f, const Settings& settings,
                  const std::function<void(std::string_view, const std::string&)>& change) {
  if (f.models.empty()) return;
  const std::string preview = settings.model.empty() ? "(choose a model)" : settings.model;
  ui::want_glyphs(preview, ImGui::GetFont());
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Model:");
  ImGui::SameLine();
  // A tiny negative width stretches the combo to the right edge of the window.
  ImGui::SetNextItemWidth(-FLT_MIN);
  if (ImGui::BeginCombo("##found_model", preview.c_str())) {
    for (const std::string& name : f.models) {
      ui::want_glyphs(name, ImGui::GetFont());
      // Picking the model already in use writes no setting.
      if (ImGui::Selectable(name.c_str(), name == settings.model) && name != settings.model) change("model", name);
    }
    ImGui::EndCombo();
  }
}

}  // namespace

void draw_connection_test(CodegenState& state, JobRunner& jobs, const Settings& settings,
                          const std::function<void(std::string_view name, const std::string& value)>& change) {
  // Read once, before the button: a click can put a new job in state.probe, and BeginDisabled and
  // EndDisabled must still pair up.
  const bool running = state.probe && !state.probe->finished();
  if (running) ImGui::BeginDisabled();
  if (ImGui::Button("🔌 Test connection")) codegen::test_connection(jobs, state, settings);
  if (running) ImGui::EndDisabled();
  if (!state.probe) return;
  if (running) {
    ImGui::SameLine();
    ImGui::TextDisabled("Asking %s...", settings.model_server_url.c_str());
    return;
  }
  auto probe = state.probe->outcome();
  // In the frame of the click, `running` still holds the old answer, so a job without an outcome
  // yet can get here.
  if (!probe) return;
  // After a switch the same findings read for the protocol now in use; a
  // test of another address says nothing about this one.
  const bool same_server = probe->url == settings.model_server_url;
  if (!same_server) {
    wrapped("The last test was of " + probe->url + "; test again for this address.", true);
    return;
  }
  probe->current = protocol_of(settings);
  wrapped(probe->headline());
  if (const std::string raw = probe->raw_reply(); !raw.empty()) wrapped("The server said: " + raw, true);
  // When no endpoint answered, the headline stands without a line for each protocol.
  if (probe->reachable())
    for (const ProtocolFinding& f : probe->findings) wrapped(finding_line(f), true);

  const auto suggestion = probe->suggestion();
  if (suggestion) {
    const std::string use = "Use " + std::string(protocol_name(*suggestion));
    if (ImGui::Button(use.c_str())) {
      // `f` points into the probe's findings. With "a" in settings and a listing of "b" and "c",
      // the switch also sets the model to "b"; an empty listing leaves the model alone.
      const ProtocolFinding* f = probe->finding(*suggestion);
      change("model_server_protocol", std::string(protocol_name(*suggestion)));
      // A model the server does not have would fail the next prompt.
      if (f && !f->models.empty() && std::find(f->models.begin(), f->models.end(), settings.model) == f->models.end())
        change("model", f->models.front());
    }
  }
  // The models of the protocol in use, once it is the one that speaks.
  if (const ProtocolFinding* f = probe->finding(protocol_of(settings)); f && f->speaks)
    model_choice(*f, settings, change);
}

}  // namespace oak

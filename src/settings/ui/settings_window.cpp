/*
 * Draws the settings window with Dear ImGui, afresh in each frame while it is open. The rows are
 * copied from the store at the start of the frame, and `draw_row` shows each as plain text, a list
 * or a text field. The store is only read here: edits leave through the callbacks of
 * `SettingsWindowModel`. Text being typed lives in `SettingsWindowState::fields` between frames
 * and is overwritten when the store's version moves on.
 */
#include "settings/ui/settings_window.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <string_view>
#include <vector>

#include "ui/fonts.hpp"
#include "ui/panels.hpp"
#include "util/text.hpp"

namespace oak::ui {
namespace {

// Settings with a fixed set of values get a list to choose from.
struct Choices {
  std::string_view name;
  // Shorter lists are padded with null, which the drawing loop skips.
  std::array<const char*, 3> values;
};
constexpr Choices kChoices[] = {
    {"model_server_protocol", {"oakbench", "openai", "ollama"}},
    {"theme", {"dark", "light", nullptr}},
    {"language_servers", {"true", "false", nullptr}},
};

// Null means the setting has no fixed list and gets a free text field.
const Choices* choices_of(std::string_view name) {
  for (const Choices& c : kChoices)
    if (c.name == name) return &c;
  return nullptr;
}

std::string source_text(const SettingRow& row) {
  switch (row.source) {
    case SettingSource::environment: return row.variable + " (read-only)";
    case SettingSource::file: return "settings.toml";
    case SettingSource::default_value: break;
  }
  return "default";
}

void draw_row(SettingsWindowState& state, const SettingsWindowModel& model, const SettingRow& row, bool read_only) {
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  ImGui::TextUnformatted(row.name.c_str());
  const std::string from = source_text(row);
  ImGui::TextDisabled("%s", from.c_str());

  ImGui::TableSetColumnIndex(1);
  // Rows repeat the label "Default" on their buttons; the row's name on the ID stack keeps those
  // widgets apart. The `PopID` at the end must be reached on every path.
  ImGui::PushID(row.name.c_str());
  const bool multi_line = row.value.find('\n') != std::string::npos;
  if (read_only || multi_line) {
    // A value over several lines would lose its breaks in a one-line field.
    ImGui::PushTextWrapPos(0.0f);
    want_glyphs(row.value, ImGui::GetFont());
    ImGui::TextUnformatted(row.value.empty() ? "(not set)" : row.value.c_str());
    if (multi_line && !read_only) ImGui::TextDisabled("(several lines: change it in settings.toml)");
    ImGui::PopTextWrapPos();
  } else if (const Choices* choices = choices_of(row.name)) {
    ImGui::SetNextItemWidth(-1);
    const std::string id = "##setting_" + row.name;
    // Taken before `BeginCombo`, because an open combo makes its popup the current window, where
    // the same text would hash to another ID.
    [[maybe_unused]] const ImGuiID combo_id = ImGui::GetID(id.c_str());
    const bool opened = ImGui::BeginCombo(id.c_str(), row.value.c_str());
    // The toolkit gives a combo no label for the test hooks; name it here.
    [[maybe_unused]] ImGuiContext& g = *ImGui::GetCurrentContext();
    IMGUI_TEST_ENGINE_ITEM_INFO(combo_id, id.c_str(), 0);
    if (opened) {
      for (const char* value : choices->values) {
        if (!value) continue;
        // Picking the value already shown closes the list without a call to `change`, so the file
        // is not written for nothing.
        if (ImGui::Selectable(value, row.value == value) && row.value != value) model.change(row.name, value);
      }
      ImGui::EndCombo();
    }
  } else {
    std::string& field = state.fields[row.name];
    const bool from_file = row.source == SettingSource::file;
    // Room for the button: its text, the padding on both sides and the gap before it. With a text
    // of 50, padding 4 and spacing 8 that is 50 + 8 + 8 = 66.
    const float reset_width = from_file ? ImGui::CalcTextSize("Default").x + ImGui::GetStyle().FramePadding.x * 2 +
                                              ImGui::GetStyle().ItemSpacing.x
                                        : 0.0f;
    // A negative width stops the field that far from the right edge; `-FLT_MIN` runs it right up
    // to the edge, whereas 0 would mean the default width.
    ImGui::SetNextItemWidth(from_file ? -reset_width : -FLT_MIN);
    const std::string id = "##setting_" + row.name;
    text_field(id.c_str(), field);
    // This asks about the last item drawn, so it must directly follow the field. It is true once,
    // when the field is left after an edit, not at each keystroke.
    if (ImGui::IsItemDeactivatedAfterEdit() && field != row.value) model.change(row.name, field);
    if (from_file) {
      ImGui::SameLine();
      if (ImGui::SmallButton("Default")) model.change(row.name, std::nullopt);
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("Remove this line from settings.toml");
    }
  }
  // `under_url` may be empty; `change` and `open_file` are called without a test and must be set.
  // It draws inside this row's value column and ID scope.
  if (row.name == "model_server_url" && model.under_url) model.under_url();
  ImGui::PopID();
}

}  // namespace

void draw_settings_window(SettingsState& state, const SettingsWindowModel& model) {
  SettingsWindowState& window = state.window;
  if (!window.open) return;
  const SettingsStore& store = state.store;
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // Leaves a margin on small displays: 800 by 600 gives 760 by 540, while 1280 by 720 gives the
  // full 780 by 600. It applies when the window appears, so the user can resize it afterwards.
  const ImVec2 size(std::min(780.0f, display.x - 40.0f), std::min(600.0f, display.y - 60.0f));
  ImGui::SetNextWindowSize(size, ImGuiCond_Appearing);
  ImGui::SetNextWindowPos(ImVec2(display.x / 2, display.y / 2 + 10), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  if (!ImGui::Begin("⚙️ Settings###settings_window", &window.open, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
    // Dear ImGui wants `End` after `Begin` even when that returns false for a collapsed or hidden
    // window.
    ImGui::End();
    return;
  }
  const auto rows = store.rows();
  // `shown_version` starts at the largest value, so the first frame fills the fields. While the
  // version stands still, unfinished typing is kept.
  if (store.version() != window.shown_version) {
    window.shown_version = store.version();
    for (const SettingRow& row : rows) window.fields[row.name] = row.value;
  }

  const LoadedSettings& loaded = store.loaded();
  const std::string file = "File: " + path_display(loaded.file) + (loaded.file_found ? "" : " (not made yet)");
  want_glyphs(file, ImGui::GetFont());
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(file.c_str());
  ImGui::PopTextWrapPos();
  if (ImGui::Button("📝 Open settings.toml")) model.open_file();
  ImGui::SameLine();
  ImGui::TextDisabled("An OAKBENCH_* variable wins over the file.");
  ImGui::Separator();

  constexpr ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_ScrollY;
  // The file's problems go under the table, so the rows keep their places.
  std::vector<std::string> problems;
  float problems_height = 0;
  const float wrap = ImGui::GetContentRegionAvail().x;
  for (const SettingsProblem& problem : loaded.problems) {
    problems.push_back("⚠️ " + describe(problem));
    want_glyphs(problems.back(), ImGui::GetFont());
    // Measured at the wrap width the lines are drawn with below, so a long problem counts with all
    // its lines.
    problems_height += ImGui::CalcTextSize(problems.back().c_str(), nullptr, false, wrap).y + ImGui::GetStyle().ItemSpacing.y;
  }
  // A negative height ends the table that far above the window's bottom. Two problems of 17 with
  // spacing 4 reserve 42; with none, the table takes all the height left.
  if (ImGui::BeginTable("##settings", 2, flags, ImVec2(0, -problems_height))) {
    ImGui::TableSetupScrollFreeze(0, 0);
    ImGui::TableSetupColumn("Setting", ImGuiTableColumnFlags_WidthFixed, ImGui::GetFontSize() * 13);
    ImGui::TableSetupColumn("Value", ImGuiTableColumnFlags_WidthStretch);
    for (const SettingRow& row : rows) draw_row(window, model, row, store.read_only(row.name));
    ImGui::EndTable();
  }
  ImGui::PushTextWrapPos(0.0f);
  for (const std::string& line : problems) ImGui::TextUnformatted(line.c_str());
  ImGui::PopTextWrapPos();
  ImGui::End();
}

}  // namespace oak::ui

#pragma once

#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "codegen/codegen_state.hpp"
#include "editor/tab.hpp"
#include "settings/settings.hpp"
#include "util/job.hpp"
#include "util/shared_cell.hpp"

namespace oak::codegen {

// Whether two paths name one file (by their spelling when either is missing).
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// Hands code that replaced a file to the file's open tabs, each taking it as
// one undoable edit.
void take_landed_code(std::vector<Tab>& open_tabs, const LandedCode& code);

// Code that a generation wrote, for the tabs: those that show its file take
// it as take_landed_code gives it; when none does, the file opens in a new
// active tab (a file that cannot open says why in `status`).
void show_landed_code(std::vector<Tab>& open_tabs, std::optional<std::size_t>& active_tab, const LandedCode& code,
                      std::uint64_t max_open_bytes, const SharedCell<std::string>& status);

// "↩ Restore Previous main.rs": the previous kept version of the target
// src/main.rs of `folders` goes back into the file (and its tabs, undoably);
// the text it replaces is kept too.
void restore_previous_code(const Settings& settings, const std::vector<std::filesystem::path>& folders,
                           std::vector<Tab>& open_tabs, const SharedCell<std::string>& status);

// The History view's "Restore": version `number` of the target src/main.rs
// goes back into the file and its tabs (undoably), the text it replaces kept.
void restore_code_version(const Settings& settings, const std::vector<std::filesystem::path>& folders,
                          std::vector<Tab>& open_tabs, const SharedCell<std::string>& status, std::uint64_t number);

// "🧹 New Conversation": earlier prompts of the project are no longer sent.
void new_conversation(CodegenState& state, const std::vector<std::filesystem::path>& folders,
                      const SharedCell<std::string>& status);

// Asks the server for its models in the background, for the settings panel;
// a fetch still running is stopped, so an older list never replaces a newer.
void fetch_models(JobRunner& jobs, CodegenState& state, const Settings& settings);

// "🔌 Test connection": asks the server in the background which protocols
// it speaks (state.probe); a test still running is stopped.
void test_connection(JobRunner& jobs, CodegenState& state, const Settings& settings);

}  // namespace oak::codegen

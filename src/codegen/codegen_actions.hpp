#pragma once

#include <cstdint>
#include <filesystem>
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

}  // namespace oak::codegen

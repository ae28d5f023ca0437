#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lsp/message.hpp"

namespace oak::lsp {

enum class Language { rust, c };

// Which server reads `path`, and the protocol's name of its language
// ("rust", "c", "cpp"); none for other files.
struct FileLanguage {
  Language language;
  std::string language_id;
};
std::optional<FileLanguage> language_of(const std::filesystem::path& path);

// Rust: the folder of the nearest Cargo.toml above the file. C: the first
// folder from the file up to its open folder that holds
// compile_commands.json, else that open folder; the file's own folder when
// it lies in none.
std::filesystem::path project_root(Language language, const std::filesystem::path& file,
                                   const std::vector<std::filesystem::path>& open_folders);

// The target a project's .cargo/config.toml builds for, if it names one.
std::optional<std::string> board_target(const std::filesystem::path& root);

// What rust-analyzer is told for a project built for `target`: that target,
// and no test harness, which a no_std target does not have.
Json rust_analyzer_options(const std::string& target);

// `name` looked up on PATH (as the process starter would), if found there.
std::optional<std::filesystem::path> find_on_path(const std::string& name);

}  // namespace oak::lsp

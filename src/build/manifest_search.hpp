#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace oak::build {

// The minimal manifest written for a bare `src/main.rs` (83 bytes).
inline constexpr std::string_view kAutoManifest =
    "[package]\n"
    "name = \"auto_project\"\n"
    "version = \"0.1.0\"\n"
    "edition = \"2021\"\n"
    "\n"
    "[dependencies]\n";

// The path without its last component, or none for the empty path and a
// root. A single relative component has the empty path as its parent.
std::optional<std::filesystem::path> parent_of(const std::filesystem::path& path);

// The nearest folder, from `path` (or its parent when `path` is not a
// folder) upwards, that holds an entry named Cargo.toml. The empty path
// stands for the working directory.
std::optional<std::filesystem::path> find_manifest_folder(const std::filesystem::path& path);

// For a path ending in the components `src` and `main.rs`, the folder above
// `src` (possibly the empty path); none otherwise.
std::optional<std::filesystem::path> auto_manifest_folder(const std::filesystem::path& path);

// Writes the minimal manifest into `folder`; on success prints
// "✅ Wrote Cargo.toml to <quoted path>" on standard output. Returns whether
// the file was written.
bool write_auto_manifest(const std::filesystem::path& folder);

// The standard-output line announcing a newly written manifest.
void print_manifest_written(const std::filesystem::path& manifest);

// The manifest's text; empty when it cannot be read or is not UTF-8.
std::string read_manifest_text(const std::filesystem::path& manifest);

}  // namespace oak::build

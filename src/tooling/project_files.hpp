#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace oak {

// Dependency lines for a generated program, chosen by plain substring tests
// on its source.
std::string dependency_lines(std::string_view source);

// The manifest written next to a newly saved program: the board's "blink"
// manifest when the prompt asks for blinking, else the generated-project
// header with the dependencies the source seems to use. The HAL path goes in
// as a TOML string, escaped where it must be.
std::string choose_manifest(std::string_view prompt, std::string_view source,
                            const std::filesystem::path& hal_path);

}  // namespace oak

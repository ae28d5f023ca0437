// The manifest written beside a saved program: it must be TOML for any
// prompt, source and HAL path, and a blink manifest must carry the HAL path
// exactly as the dependency's path.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <toml++/toml.h>

#include "fuzz_check.hpp"
#include "tooling/project_files.hpp"
#include "util/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Input: HAL path, NUL, source; the prompt asks for blinking on an odd first byte.
  const std::size_t nul = input.find('\0');
  const std::string_view hal = input.substr(0, nul);
  const std::string_view source = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
  const bool blink = size > 0 && (data[0] & 1);
  const std::string manifest =
      oak::choose_manifest(blink ? "make the LED blink" : "count to ten", source, std::filesystem::path(hal));

  toml::table table;
  try {
    table = toml::parse(manifest);
  } catch (const toml::parse_error& error) {
    std::fprintf(stderr, "%s\n", manifest.c_str());
    FUZZ_REQUIRE(!"the manifest is TOML");
  }
  if (blink) {
    const auto path = table["dependencies"]["riscv-hal"]["path"].value<std::string>();
    FUZZ_REQUIRE(path.has_value());
    // A path of UTF-8 bytes comes back as those bytes; others as their lossy reading.
    FUZZ_REQUIRE(*path == oak::utf8_lossy(hal));
  }
  return 0;
}

// The font atlas cache is read from disk on every start: any body inside a
// valid envelope is either refused or read into an atlas that writes back
// to the very same bytes, with as many pixels as its size says.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fonts/atlas_file.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fc = oak::font_cache;
  const std::string file = fc::seal(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::optional<fc::Atlas> atlas = fc::decode(file);
  if (!atlas) return 0;
  FUZZ_REQUIRE(atlas->rgba.size() == std::size_t{atlas->width} * atlas->height * 4);
  FUZZ_REQUIRE(!atlas->fonts.empty());
  FUZZ_REQUIRE(fc::encode(*atlas) == file);
  return 0;
}

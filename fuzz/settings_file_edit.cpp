// Editing the settings file line by line: for any TOML text, setting a
// top-level key gives TOML in which that key holds the new value and every
// other key what it held; removing it leaves the others as they were.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <toml++/toml.h>

#include "fuzz_check.hpp"
#include "settings/settings_file_edit.hpp"

namespace {

constexpr std::string_view kKeys[] = {"model", "theme", "a", "model_server_url", "x y", "max_fix_rounds"};

bool parses(std::string_view text, toml::table& out) {
  try {
    out = toml::parse(text);
    return true;
  } catch (const toml::parse_error&) {
    return false;
  }
}

// Every key of `a` but `skip` is in `b` with the same value, and `b` has no other.
bool same_but(const toml::table& a, const toml::table& b, std::string_view skip) {
  for (auto&& [k, v] : a)
    if (k.str() != skip && !(b.get(k.str()) && b[k.str()] == a[k.str()])) return false;
  for (auto&& [k, v] : b)
    if (k.str() != skip && !a.get(k.str())) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view key = kKeys[data[0] % std::size(kKeys)];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  toml::table before;
  const bool valid = parses(text, before);
  const auto set = oak::with_setting(text, key, "\"fuzz\"");
  FUZZ_REQUIRE(set.ok() == (valid && !(before.get(key) && (before.get(key)->is_table() ||
                                                             before.get(key)->is_array_of_tables()) &&
                                       !(before.get(key)->is_table() && before.get(key)->as_table()->is_inline()))));
  if (set) {
    toml::table after;
    FUZZ_REQUIRE(parses(*set, after));
    FUZZ_REQUIRE(after.get(key) && after.get(key)->value<std::string>() == std::string("fuzz"));
    FUZZ_REQUIRE(same_but(before, after, key));
  }
  const auto removed = oak::without_setting(text, key);
  if (removed) {
    toml::table after;
    FUZZ_REQUIRE(parses(*removed, after));
    FUZZ_REQUIRE(!after.get(key));
    FUZZ_REQUIRE(same_but(before, after, key));
  }
  return 0;
}

// A cloned project's .gitignore files, read while the tree is walked: any
// text and any path give an answer, soon (stacked "**" included), and the
// last pattern decides: "*" after them ignores every entry, "!*" after
// that takes every one back, and a comment changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "workspace/ignore_rules.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The file's text, then after a NUL the paths asked about, one a line;
  // the first of them is also the folder the file is in.
  const std::size_t split = input.find('\0');
  const std::string_view text = input.substr(0, split);
  std::string_view paths = split == std::string_view::npos ? std::string_view("a/b\nc") : input.substr(split + 1);
  const std::string_view base = paths.substr(0, paths.find('\n'));

  oak::workspace::IgnoreRules rules;
  rules.add(text, base);
  oak::workspace::IgnoreRules commented = rules;
  commented.add("# only a comment\n", "");
  oak::workspace::IgnoreRules everything = rules;
  everything.add("*\n", "");
  oak::workspace::IgnoreRules nothing = everything;
  nothing.add("!*\n", "");

  while (!paths.empty()) {
    const std::size_t end = paths.find('\n');
    const std::string_view path = paths.substr(0, end);
    paths = end == std::string_view::npos ? std::string_view() : paths.substr(end + 1);
    // Paths below a root never hold a NUL or begin with a separator.
    if (path.empty() || path.find('\0') != std::string_view::npos || path.front() == '/') continue;
    bool has_name = false;
    for (const char c : path) has_name = has_name || c != '/';
    for (const bool folder : {false, true}) {
      const bool ignored = rules.ignored(path, folder);
      FUZZ_REQUIRE(commented.ignored(path, folder) == ignored);
      FUZZ_REQUIRE(everything.ignored(path, folder) == has_name);
      FUZZ_REQUIRE(!nothing.ignored(path, folder));
    }
  }
  return 0;
}

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace oak::build {

// A place in a source file as cargo and rustc print it; line and column are
// 1-based, the column counting characters.
struct SourceLocation {
  std::string file;
  int line = 0;
  int column = 0;
  friend bool operator==(const SourceLocation&, const SourceLocation&) = default;
};

// "file:line:column": the last two ':'-separated fields are the numbers, all
// before them the file, which may hold spaces and ':'.
std::optional<SourceLocation> parse_location(std::string_view text);

// A location found in log text; bytes [begin, end) are "file:line:column".
struct LocationSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  SourceLocation location;
  friend bool operator==(const LocationSpan&, const LocationSpan&) = default;
};

// The locations in `text` (without terminal escapes), for making them
// clickable. After rustc's "-->" and ":::" the rest of the line is the
// location, spaces included. Elsewhere the file is the run of characters up
// to ":line:column" that holds no blank, quote or bracket, and must look like
// a path: hold a '/' or end in a name with an extension ("main.rs",
// "memory.x"), and not be a URL. Times ("12:30:45") and ports
// ("http://host:80") are thus not taken.
std::vector<LocationSpan> find_locations(std::string_view text);

}  // namespace oak::build

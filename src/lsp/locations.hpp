#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lsp/json_view.hpp"

#include "lsp/text_edits.hpp"

namespace oak::lsp {

struct Location {
  std::filesystem::path path;
  Range range;
};

// A definition or references answer: a location, a list of them, a list
// of location links (their target selection), or null. Places in files
// that are not local are left out.
std::vector<Location> parse_locations(JsonView result);

// One row of the references list: 1-based line and column (characters),
// and the line it is on.
struct ReferenceRow {
  std::filesystem::path path;
  int line = 1;
  int column = 1;
  std::string preview;  // the line without its indentation, cut at 200 bytes
};

// The rows in file order, then by place; the text of each file comes from
// `text_of` (an open tab's buffer, else the disk), a file that cannot be
// read keeps its place with no preview.
std::vector<ReferenceRow> reference_rows(
    const std::vector<Location>& locations,
    const std::function<std::optional<std::string>(const std::filesystem::path&)>& text_of, Encoding encoding);

// What the references view shows: the last list asked for.
class ReferenceList {
 public:
  void show(std::string symbol, std::vector<ReferenceRow> rows) {
    symbol_ = std::move(symbol);
    rows_ = std::move(rows);
    ++generation_;
  }
  const std::string& symbol() const { return symbol_; }
  const std::vector<ReferenceRow>& rows() const { return rows_; }
  // Counts the lists shown, so the view comes forward once for each.
  std::uint64_t generation() const { return generation_; }
  // "3 references to `helper` in 2 files"
  std::string summary() const;

 private:
  std::string symbol_;
  std::vector<ReferenceRow> rows_;
  std::uint64_t generation_ = 0;
};

}  // namespace oak::lsp

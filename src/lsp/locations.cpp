/*
 * Turns a server's answer about places in code into rows for a references list. parse_locations()
 * reads the JSON into paths with ranges, and reference_rows() fetches each file's text once,
 * converts the server's positions to 1-based characters and adds a preview. The rows are then
 * sorted and freed of duplicates, and ReferenceList holds them with a one-line summary.
 */
#include "lsp/locations.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "util/text.hpp"

namespace oak::lsp {
namespace {

void add_location(std::vector<Location>& out, JsonView j) {
  const bool link = j.contains("targetUri");
  // A link has its own key names, so the presence of `targetUri` decides which pair of keys is
  // read.
  const JsonView uri = j[link ? "targetUri" : "uri"];
  if (!uri.is_string()) return;
  const auto path = uri_to_path(uri.string());
  const auto r = parse_range(j[link ? "targetSelectionRange" : "range"]);
  if (path && r) out.push_back({*path, *r});
}

}  // namespace

std::vector<Location> parse_locations(JsonView result) {
  std::vector<Location> out;
  if (result.is_array()) {
    for (const JsonView j : result) add_location(out, j);
  } else {
    add_location(out, result);
  }
  return out;
}

std::vector<ReferenceRow> reference_rows(
    const std::vector<Location>& locations,
    const std::function<std::optional<std::string>(const std::filesystem::path&)>& text_of, Encoding encoding) {
  std::map<std::filesystem::path, std::optional<std::string>> texts;
  std::vector<ReferenceRow> rows;
  for (const Location& loc : locations) {
    // A failed read is stored too, as an empty optional, so text_of() runs once per path however
    // many places the file has.
    auto [it, fresh] = texts.try_emplace(loc.path);
    if (fresh) it->second = text_of(loc.path);
    ReferenceRow row{loc.path, static_cast<int>(loc.range.start.line) + 1, 1, {}};
    if (const auto& text = it->second) {
      const editor::LineIndex lines(*text);
      const std::size_t at = to_offset(*text, lines, loc.range.start, encoding);
      const std::size_t line_start = to_offset(*text, lines, {loc.range.start.line, 0}, encoding);
      const std::string_view line_text = std::string_view(*text).substr(line_start);
      // find_first_of() gives npos on a last line without a break, and min() turns that into the
      // whole rest.
      const std::size_t line_len = std::min(line_text.find_first_of("\r\n"), line_text.size());
      int column = 1;
      // Steps by whole UTF-8 characters: with two 2-byte letters before the place, `at` is 4 bytes
      // on and the column is 3.
      for (std::size_t b = line_start; b < at; b += decode_utf8(*text, b).len) ++column;
      row.column = column;
      std::string_view preview = line_text.substr(0, line_len);
      while (!preview.empty() && (preview.front() == ' ' || preview.front() == '\t')) preview.remove_prefix(1);
      if (preview.size() > 200) {
        // Byte 200 is the first one cut off. If it continues a character, the cut moves back to
        // that character's start, so a 3-byte one at 199 to 201 leaves 199 bytes.
        std::size_t cut = 200;
        while (cut > 0 && is_utf8_continuation(preview[cut])) --cut;
        preview = preview.substr(0, cut);
      }
      row.preview = utf8_lossy(preview);
    } else {
      // Without the text the server's own units cannot be turned into characters, so they are used
      // as they are.
      row.column = static_cast<int>(loc.range.start.character) + 1;
    }
    rows.push_back(std::move(row));
  }
  std::stable_sort(rows.begin(), rows.end(), [](const ReferenceRow& a, const ReferenceRow& b) {
    return std::tie(a.path, a.line, a.column) < std::tie(b.path, b.line, b.column);
  });
  // unique() drops only neighbours, so it needs the sort before it.
  rows.erase(std::unique(rows.begin(), rows.end(),
                         [](const ReferenceRow& a, const ReferenceRow& b) {
                           return a.path == b.path && a.line == b.line && a.column == b.column;
                         }),
             rows.end());
  return rows;
}

std::string ReferenceList::summary() const {
  std::set<std::filesystem::path> files;
  for (const ReferenceRow& r : rows_) files.insert(r.path);
  const std::size_t n = rows_.size();
  std::string text = std::to_string(n) + (n == 1 ? " reference" : " references");
  if (!symbol_.empty()) text += " to `" + symbol_ + "`";
  text += " in " + std::to_string(files.size()) + (files.size() == 1 ? " file" : " files");
  return text;
}

}  // namespace oak::lsp

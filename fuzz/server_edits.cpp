// What a language server sends for the editor to apply: snippets, hovers'
// Markdown, completion answers, locations and workspace edits. Snippets keep their stops inside their
// text, text without markup is itself, and an accepted completion's edits
// stay inside the buffer, in order.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_check.hpp"
#include "lsp/completion.hpp"
#include "lsp/locations.hpp"
#include "lsp/markdown_plain.hpp"
#include "lsp/snippet.hpp"
#include "lsp/workspace_edit.hpp"

namespace {

// Equal, but for the last bits of a fraction, which the reader may round.
bool same_value(const nlohmann::json& a, const nlohmann::json& b) {
  if (a.is_number_float() || b.is_number_float()) {
    if (!a.is_number() || !b.is_number()) return false;
    const double x = a.get<double>(), y = b.get<double>();
    return std::fabs(x - y) <= 1e-12 * std::max(std::fabs(x), std::fabs(y));
  }
  if (a.type() != b.type() || a.size() != b.size()) return false;
  if (a.is_array()) {
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!same_value(a[i], b[i])) return false;
    return true;
  }
  if (a.is_object()) {
    for (auto it = a.begin(); it != a.end(); ++it)
      if (!b.contains(it.key()) || !same_value(*it, b[it.key()])) return false;
    return true;
  }
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const oak::lsp::ExpandedSnippet s = oak::lsp::expand_snippet(input);
  FUZZ_REQUIRE(s.final_stop <= s.text.size());
  if (s.first_stop) FUZZ_REQUIRE(s.first_stop->begin <= s.first_stop->end && s.first_stop->end <= s.text.size());
  if (input.find_first_of("$\\") == std::string_view::npos) FUZZ_REQUIRE(s.text == input);

  for (const auto& block : oak::lsp::markdown_to_blocks(input)) FUZZ_REQUIRE(block.text.size() <= input.size());

  const auto answer = oak::lsp::JsonDocument::parse(input);
  if (!answer) return 0;
  const oak::lsp::JsonView root = answer->root();
  // What the client keeps of an answer is the same value when read again.
  const nlohmann::json kept = root.to_json();
  FUZZ_REQUIRE(same_value(oak::lsp::JsonDocument::from(kept).root().to_json(), kept));
  (void)oak::lsp::hover_blocks(root);
  (void)oak::lsp::parse_locations(root);
  (void)oak::lsp::parse_workspace_edit(root);
  const oak::lsp::CompletionList list = oak::lsp::parse_completion(root);
  const std::string text = "fn main() {\n    pri\n}\n";
  const std::size_t caret = text.find("pri") + 3;
  for (const auto& item : list.items) {
    auto change = oak::lsp::accept_completion(item, text, caret, caret, oak::lsp::Encoding::utf16);
    if (!change) continue;
    std::size_t last = 0;
    for (const auto& e : change->edits) {
      FUZZ_REQUIRE(e.begin >= last && e.begin <= e.end && e.end <= text.size());
      last = e.end;
    }
    const std::string after = oak::lsp::apply_byte_edits(text, change->edits);
    FUZZ_REQUIRE(change->after.anchor <= after.size() && change->after.caret <= after.size());
  }
  return 0;
}

// What a language server sends for the editor to apply: snippets, hovers'
// Markdown and completion answers. Snippets keep their stops inside their
// text, text without markup is itself, and an accepted completion's edits
// stay inside the buffer, in order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_check.hpp"
#include "lsp/completion.hpp"
#include "lsp/markdown_plain.hpp"
#include "lsp/snippet.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const oak::lsp::ExpandedSnippet s = oak::lsp::expand_snippet(input);
  FUZZ_REQUIRE(s.final_stop <= s.text.size());
  if (s.first_stop) FUZZ_REQUIRE(s.first_stop->begin <= s.first_stop->end && s.first_stop->end <= s.text.size());
  if (input.find_first_of("$\\") == std::string_view::npos) FUZZ_REQUIRE(s.text == input);

  for (const auto& block : oak::lsp::markdown_to_blocks(input)) FUZZ_REQUIRE(block.text.size() <= input.size());

  const nlohmann::json answer = nlohmann::json::parse(input, nullptr, false);
  if (answer.is_discarded()) return 0;
  (void)oak::lsp::hover_blocks(answer);
  const oak::lsp::CompletionList list = oak::lsp::parse_completion(answer);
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

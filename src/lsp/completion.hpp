#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/undo_history.hpp"
#include "lsp/text_edits.hpp"

namespace oak::lsp {

struct CompletionItem {
  std::string label;
  std::string detail;
  int kind = 0;  // the protocol's CompletionItemKind, 0 when not given
  std::string filter_text;  // what typing is matched against
  std::string sort_text;    // the server's order among equal matches
  std::string insert_text;
  bool snippet = false;
  bool preselect = false;
  // Where the text goes; without it the word before the caret is replaced.
  std::optional<TextEdit> edit;
  std::vector<TextEdit> additional_edits;  // imports and the like
};

struct CompletionList {
  bool incomplete = false;  // typing on asks the server again
  std::vector<CompletionItem> items;
};

// A completion answer: a list, a bare array of items, or null.
CompletionList parse_completion(JsonView result);

// How well `typed` matches `word`: its characters in order, case aside,
// the first at the word's start or at a part of it (after `_`, a lower-to-
// upper step); higher for a prefix, runs and matching case. None when it
// does not match.
std::optional<int> match_score(std::string_view typed, std::string_view word);

// The items that match `typed`, best first; ties keep the server's order
// (sort text, then label).
std::vector<std::size_t> filter_completions(const std::vector<CompletionItem>& items, std::string_view typed);

// Start of the identifier that ends at `caret`.
std::size_t word_start_before(std::string_view text, std::size_t caret);

// What accepting an item does to the buffer: every edit in text order and
// the selection after them (the first placeholder, else the final stop).
struct CompletionChange {
  std::vector<ByteEdit> edits;
  editor::Selection after;
};

// `asked_at` is where the caret stood when the completion was asked for,
// `caret` where it stands now (typing since then filtered the list and is
// replaced along with the word).
Result<CompletionChange> accept_completion(const CompletionItem& item, std::string_view text, std::size_t asked_at,
                                           std::size_t caret, Encoding encoding);

}  // namespace oak::lsp

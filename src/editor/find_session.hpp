#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/editor_model.hpp"
#include "editor/find.hpp"
#include "editor/match_cache.hpp"
#include "util/result.hpp"

namespace oak::editor {

// The find bar's query and what it does to the active tab's buffer. One for
// the window, so the query stays when another tab becomes active.
struct FindSession {
  enum class Request { none, find, replace };

  // Asked for by a shortcut or the menu; the bar takes it when drawn.
  Request request = Request::none;
  bool open = false;
  bool replacing = false;  // the replace row is shown
  std::string query;
  std::string replacement;
  FindOptions options;
  // For the drawing: the query field takes the keyboard, its text selected,
  // when the bar is next drawn.
  bool focus_query = false;
  bool select_query = false;

  // A selection within one line becomes the query.
  void open_bar(const EditorModel& model, bool with_replace);
  void close();

  // Called after every refresh of the matches: a new query (or options)
  // selects its first match at or after where the search started, which is
  // the caret unless the bar placed the selection itself. True when it
  // selected one.
  bool follow(EditorModel& model, const std::vector<Match>& matches, MatchCache::Change change);
  // Next / previous match from the selection, wrapping around; true when
  // one was selected.
  bool step(EditorModel& model, const std::vector<Match>& matches, bool forward);
  // Replaces the selected match (as one undo step) and selects the next
  // one; without a selected match it only selects the next one.
  bool replace_one(EditorModel& model, MatchCache& cache);

 private:
  void select(EditorModel& model, const Match& match);

  std::size_t origin_ = 0;
  std::optional<Selection> placed_;  // the selection the bar last made
};

// "3 of 17" when the selection stands on a match, "17 results" when it does
// not, "No results".
std::string match_count_text(const std::vector<Match>& matches, Selection selection);

// Every match replaced as one undoable step; the selection keeps its place
// in the new text. Returns how many were replaced; fails, changing nothing,
// when the matches do not fit the text.
Result<std::size_t> replace_every_match(EditorModel& model, const std::vector<Match>& matches,
                                        std::string_view replacement);

}  // namespace oak::editor

/*
 * Connects the find bar to an editor model: it takes a query from the selection, turns matches
 * into selections and replaces text through the model. Selections made by the bar go through
 * select, which records them in placed_. follow compares that record with the current selection to
 * decide whether origin_, the place the search started, still holds. The match lists passed in
 * must belong to the model's present text.
 */
#include "editor/find_session.hpp"

namespace oak::editor {

void FindSession::open_bar(const EditorModel& model, bool with_replace) {
  open = true;
  replacing = with_replace;
  focus_query = select_query = true;
  const std::string picked = model.selected_text();
  // An empty selection, or one with a line break, leaves the earlier query in place.
  if (!picked.empty() && picked.find_first_of("\r\n") == std::string::npos) query = picked;
}

void FindSession::close() {
  open = false;
  replacing = false;
}

void FindSession::select(EditorModel& model, const Match& match) {
  model.set_selection(match.offset, match.end());
  placed_ = model.selection();
}

bool FindSession::follow(EditorModel& model, const std::vector<Match>& matches,
                         MatchCache::Change change) {
  if (change != MatchCache::Change::query) return false;
  // The user moved the caret since: typing searches on from there.
  if (!placed_ || model.selection() != *placed_) origin_ = model.selection().lo();
  const auto index = next_match(matches, origin_);
  if (!index) return false;
  select(model, matches[*index]);
  return true;
}

bool FindSession::step(EditorModel& model, const std::vector<Match>& matches, bool forward) {
  const Selection sel = model.selection();
  const auto index = forward ? next_match(matches, sel.hi()) : previous_match(matches, sel.lo());
  if (!index) return false;
  select(model, matches[*index]);
  // A query typed after stepping starts from the match reached here.
  origin_ = matches[*index].offset;
  return true;
}

bool FindSession::replace_one(EditorModel& model, MatchCache& cache) {
  // The match looked up below must come from the current text and query, so the cache is brought
  // up to date first.
  cache.refresh(model.text(), model.version(), query, options);
  const Selection sel = model.selection();
  const auto index = sel.empty() ? std::nullopt : match_index(cache.matches(), sel.lo(), sel.hi());
  if (index) {
    const Match m = cache.matches()[*index];
    // The caret goes behind the replacement so that step does not find it again: replacing "a" at
    // 4 by "aa" goes on from 6.
    const std::size_t end = m.offset + replacement.size();
    model.replace_range(m.offset, m.length, replacement, {end, end});
    // The edit shifted later offsets, so step needs fresh matches.
    cache.refresh(model.text(), model.version(), query, options);
  }
  return step(model, cache.matches(), true);
}

std::string match_count_text(const std::vector<Match>& matches, Selection selection) {
  if (matches.empty()) return "No results";
  const std::string total = std::to_string(matches.size());
  if (const auto index = match_index(matches, selection.lo(), selection.hi()))
    return std::to_string(*index + 1) + " of " + total;
  return total + (matches.size() == 1 ? " result" : " results");
}

Result<std::size_t> replace_every_match(EditorModel& model, const std::vector<Match>& matches,
                                        std::string_view replacement) {
  if (matches.empty()) return std::size_t{0};
  const std::string_view text = model.text();
  Result<std::string> replaced = replace_all(text, matches, replacement);
  // Leaving here, before the model is touched, keeps the buffer unchanged on failure.
  if (!replaced) return replaced.error();
  // Only the stretch from the first match to the end of the last changes:
  // that alone goes into the undo history.
  const std::size_t from = matches.front().offset;
  // In a 20-byte text with matches [4, 6) and [10, 12) and a three-byte replacement, from is 4,
  // tail is 8 and removed is 8; the new text has 22 bytes, of which 10 are inserted.
  const std::size_t tail = text.size() - matches.back().end();
  const std::string_view now = *replaced;
  const auto moved = [&](std::size_t x) { return offset_after_replace(matches, replacement.size(), x); };
  const Selection sel = model.selection();
  const Selection after{moved(sel.anchor), moved(sel.caret)};
  const std::size_t removed = text.size() - tail - from;
  model.replace_range(from, removed, now.substr(from, now.size() - tail - from), after);
  return matches.size();
}

}  // namespace oak::editor

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/find.hpp"

namespace oak::editor {

// One tab's matches of the find bar's query. The bar asks every frame; the
// text is searched again only when the buffer's version, the needle or the
// options differ from those of the last search.
class MatchCache {
 public:
  enum class Change { none, text, query };

  // Brings the matches up to date. `query` when the needle or options
  // changed (or nothing was cached), `text` when only the text did.
  Change refresh(std::string_view text, std::uint64_t version, std::string_view needle,
                 FindOptions options);
  // Searches again for the same query when the text changed since; does
  // nothing while cleared. For whoever draws the matches after an edit.
  void refresh_text(std::string_view text, std::uint64_t version);
  const std::vector<Match>& matches() const { return matches_; }
  // Forgets everything: the bar closed, so nothing is drawn and the next
  // refresh counts as a new query.
  void clear();

 private:
  bool valid_ = false;
  std::uint64_t version_ = 0;
  std::string needle_;
  FindOptions options_;
  std::vector<Match> matches_;
};

}  // namespace oak::editor

/*
 * Keeps the last search result with the text version, needle and options behind it, and searches
 * again when one of them differs.
 */
#include "editor/match_cache.hpp"

namespace oak::editor {

MatchCache::Change MatchCache::refresh(std::string_view text, std::uint64_t version,
                                       std::string_view needle, FindOptions options) {
  const bool same_query = valid_ && needle_ == needle && options_ == options;
  if (same_query && version_ == version) return Change::none;
  matches_ = find_all(text, needle, options);
  valid_ = true;
  version_ = version;
  needle_ = needle;
  options_ = options;
  // When query and text both changed, the query is what gets reported.
  return same_query ? Change::text : Change::query;
}

void MatchCache::refresh_text(std::string_view text, std::uint64_t version) {
  if (valid_ && version_ != version) refresh(text, version, std::string(needle_), options_);
}

void MatchCache::clear() {
  valid_ = false;
  needle_.clear();
  matches_.clear();
}

}  // namespace oak::editor

#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace oak::hl {

using ScopeId = std::uint32_t;
using PathId = std::uint32_t;  // an interned list of scopes, outermost first
inline constexpr PathId kEmptyPath = 0;

// Interns scope names and scope paths, so that a token's scopes are one
// integer and equal paths compare equal by id. Paths form a tree: each id is
// its parent path plus one scope.
class ScopeTable {
 public:
  ScopeTable();

  ScopeId intern(std::string_view scope);
  std::string_view scope_name(ScopeId id) const { return names_[id]; }

  PathId push(PathId parent, ScopeId scope);
  // Pushes each space-separated scope of `names` in turn.
  PathId push_names(PathId parent, std::string_view names);
  PathId push_all(PathId parent, const std::vector<ScopeId>& scopes);

  PathId parent(PathId path) const { return nodes_[path].parent; }
  ScopeId leaf(PathId path) const { return nodes_[path].scope; }
  std::size_t path_count() const { return nodes_.size(); }

  // The scope names of `path`, outermost first.
  std::vector<std::string_view> scopes(PathId path) const;

  // Splits `names` on spaces and interns each scope.
  std::vector<ScopeId> intern_all(std::string_view names);

 private:
  struct Node {
    PathId parent;
    ScopeId scope;
  };
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::deque<std::string> names_;
  std::unordered_map<std::string, ScopeId, TextHash, std::equal_to<>> ids_;
  std::vector<Node> nodes_;
  std::unordered_map<std::uint64_t, PathId> children_;
};

}  // namespace oak::hl

/*
 * Gives each distinct scope name and scope path a small integer id. Ids are indexes into names_
 * and nodes_, handed out in order and never withdrawn, while the two maps find the id of an entry
 * that already exists. Paths grow from kEmptyPath by pushing one scope at a time.
 */
#include "highlight/scope_table.hpp"

#include <algorithm>

namespace oak::hl {

ScopeTable::ScopeTable() {
  names_.emplace_back();  // scope 0: the root of every path, never shown
  ids_.emplace(std::string(), 0);
  nodes_.push_back(Node{kEmptyPath, 0});
}

ScopeId ScopeTable::intern(std::string_view scope) {
  if (auto it = ids_.find(scope); it != ids_.end()) return it->second;
  auto id = static_cast<ScopeId>(names_.size());
  // A deque does not move its strings when it grows at the end, so views from scope_name stay
  // valid.
  names_.emplace_back(scope);
  ids_.emplace(names_.back(), id);
  return id;
}

PathId ScopeTable::push(PathId parent, ScopeId scope) {
  // Parent in the high half, scope in the low: parent 2 with scope 5 gives 0x200000005, so no two
  // pairs share a key.
  std::uint64_t key = (static_cast<std::uint64_t>(parent) << 32) | scope;
  // The size before the push is the index the new node will get.
  auto [it, fresh] = children_.try_emplace(key, static_cast<PathId>(nodes_.size()));
  if (fresh) nodes_.push_back(Node{parent, scope});
  return it->second;
}

std::vector<ScopeId> ScopeTable::intern_all(std::string_view names) {
  std::vector<ScopeId> out;
  std::size_t i = 0;
  while (i < names.size()) {
    while (i < names.size() && names[i] == ' ') ++i;
    std::size_t j = i;
    while (j < names.size() && names[j] != ' ') ++j;
    // Runs of spaces yield no empty scope.
    if (j > i) out.push_back(intern(names.substr(i, j - i)));
    i = j;
  }
  return out;
}

PathId ScopeTable::push_all(PathId parent, const std::vector<ScopeId>& scopes) {
  for (ScopeId s : scopes) parent = push(parent, s);
  return parent;
}

PathId ScopeTable::push_names(PathId parent, std::string_view names) {
  return push_all(parent, intern_all(names));
}

std::vector<std::string_view> ScopeTable::scopes(PathId path) const {
  std::vector<std::string_view> out;
  for (PathId p = path; p != kEmptyPath; p = nodes_[p].parent) out.push_back(names_[nodes_[p].scope]);
  std::reverse(out.begin(), out.end());
  return out;
}

}  // namespace oak::hl

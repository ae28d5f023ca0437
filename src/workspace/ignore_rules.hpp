#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace oak::workspace {

// The patterns of a project's .gitignore files, as git reads them: blank
// lines and "#" comments skipped, "!" re-includes, a trailing "/" matches
// folders only, a pattern with a "/" before its end is anchored to the
// folder of its file, one without matches a name at any depth, "*", "?"
// and "[...]" within a name, "**" across folders. A later pattern wins over
// an earlier one. Paths are relative to the tree's root, "/"-separated.
class IgnoreRules {
 public:
  // Adds the lines of the .gitignore file of the folder `base` ("" for the
  // root, else e.g. "src/gen").
  void add(std::string_view text, std::string_view base);
  // Whether the entry at `path` is ignored by the rules alone (what holds it
  // is the caller's to judge: an ignored folder's whole content is too).
  bool ignored(std::string_view path, bool is_folder) const;

  // For rules that hold only below one folder: the count to go back to.
  std::size_t size() const { return rules_.size(); }
  void truncate(std::size_t size) { rules_.resize(size); }

 private:
  struct Rule {
    std::vector<std::string> segments;  // "**" stands for any number of folders
    std::string base;                   // "" or "a/b/"
    bool negated = false;
    bool folders_only = false;
  };
  std::vector<Rule> rules_;
};

}  // namespace oak::workspace

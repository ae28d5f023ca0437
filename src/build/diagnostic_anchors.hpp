#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "build/diagnostics.hpp"

namespace oak::build {

// Keeps one file's diagnostics on their lines while the file is edited.
//
// Each diagnostic holds the byte range of its line and is fed every edit, as
// the editor applies it (the arguments of LineIndex::apply_edit). An edit
// before the line moves it; one after leaves it; one that changes the line's
// bytes, or its line breaks, drops the diagnostic, since its column and
// even its message may no longer fit. A diff of old against new text would
// be simpler to call but cannot tell which of several equal lines ("}")
// moved, and would point at a wrong one; the edits are exact. An edit costs
// O(diagnostics), independent of the file's size.
class DiagnosticAnchors {
 public:
  DiagnosticAnchors() = default;
  // `text` is the file as it was built; diagnostics for lines it does not
  // have, or without a location, are left out.
  DiagnosticAnchors(std::string_view text, const std::vector<Diagnostic>& diagnostics);

  // `text` is the text after the edit, in which [pos, pos + removed) of the
  // text before it was replaced by `inserted` bytes.
  void apply_edit(std::string_view text, std::size_t pos, std::size_t removed, std::size_t inserted);

  // The diagnostics still in place, ordered by line, their lines numbered in
  // `text` (the current text). One pass over the text up to the last of them.
  std::vector<Diagnostic> current(std::string_view text) const;

  bool empty() const { return anchors_.empty(); }

 private:
  struct Anchor {
    std::size_t start;  // the line's first byte
    std::size_t end;    // its LF, or the end of the text
    Diagnostic diagnostic;
  };
  std::vector<Anchor> anchors_;  // ordered by start
};

}  // namespace oak::build

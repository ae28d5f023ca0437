/*
 * Brings the last build's diagnostics to the positions they have in the tab's current text. Two
 * keys kept in the editor limit the work: the problems' generation decides when the anchors are
 * rebuilt, the model's version when the list is read from them. Between builds, TabEditor's edit
 * listener moves the same anchors.
 */
#include "editor/tab_diagnostics.hpp"

#include <algorithm>

#include "build/problems.hpp"
#include "editor/tab_editor.hpp"

namespace oak::editor {

const std::vector<build::Diagnostic>& tab_diagnostics(TabEditor& editor, std::string_view text,
                                                      const std::filesystem::path& path,
                                                      const build::Problems& problems) {
  auto& marks = editor.diagnostics;
  if (marks.generation != problems.generation()) {
    // This also empties `listed_version`, so the list is read again below even when the text has
    // not changed.
    marks = {};
    marks.generation = problems.generation();
    const auto found = problems.for_file(build::comparable_path(path));
    if (found.built_text && !found.diagnostics.empty()) {
      const std::string_view built = *found.built_text;
      marks.anchors = build::DiagnosticAnchors(built, found.diagnostics);
      // Edits made before the build ended, or since, as one change.
      std::size_t prefix = 0;
      while (prefix < built.size() && prefix < text.size() && built[prefix] == text[prefix]) ++prefix;
      std::size_t suffix = 0;
      // The suffix must not overlap the prefix, or the lengths below would wrap. From "aa" to
      // "aaa" the prefix is 2 and `most` 0: nothing removed, one byte inserted at 2.
      const std::size_t most = std::min(built.size(), text.size()) - prefix;
      while (suffix < most && built[built.size() - 1 - suffix] == text[text.size() - 1 - suffix]) ++suffix;
      if (prefix != built.size() || prefix != text.size())
        marks.anchors.apply_edit(text, prefix, built.size() - suffix - prefix, text.size() - suffix - prefix);
    }
  }
  if (marks.listed_version != editor.model.version()) {
    marks.current = marks.anchors.current(text);
    marks.listed_version = editor.model.version();
  }
  return marks.current;
}

}  // namespace oak::editor

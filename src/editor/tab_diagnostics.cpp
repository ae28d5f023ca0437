/*
 * Keeps a tab's build and language server messages on the right lines while its text changes. When
 * the generation of the problems moves on, both anchor sets are rebuilt from the text their source
 * saw and carried over to the tab's present text; between generations the edit listener in
 * TabEditor shifts them. The merged list is cached per text version, so a call with no edit and no
 * news returns the stored vector.
 */
#include "editor/tab_diagnostics.hpp"

#include <algorithm>

#include "build/problems.hpp"
#include "editor/tab_editor.hpp"

namespace oak::editor {
namespace {

// Anchors the diagnostics numbered in `seen` (the text a build or a server
// saw) in `text`, taking edits made since as one change.
build::DiagnosticAnchors anchored(std::string_view seen, const std::vector<build::Diagnostic>& diagnostics,
                                  std::string_view text) {
  build::DiagnosticAnchors anchors(seen, diagnostics);
  std::size_t prefix = 0;
  while (prefix < seen.size() && prefix < text.size() && seen[prefix] == text[prefix]) ++prefix;
  std::size_t suffix = 0;
  // The suffix may only use what the prefix left, or the two would overlap: from "aa" to "aaa" the
  // prefix is 2 and `most` is 0, which gives one byte inserted at 2.
  const std::size_t most = std::min(seen.size(), text.size()) - prefix;
  while (suffix < most && seen[seen.size() - 1 - suffix] == text[text.size() - 1 - suffix]) ++suffix;
  if (prefix != seen.size() || prefix != text.size())
    anchors.apply_edit(text, prefix, seen.size() - suffix - prefix, text.size() - suffix - prefix);
  return anchors;
}

}  // namespace

const std::vector<build::Diagnostic>& tab_diagnostics(TabEditor& editor, std::string_view text,
                                                      const std::filesystem::path& path,
                                                      const build::Problems& problems) {
  auto& marks = editor.diagnostics;
  if (marks.generation != problems.generation()) {
    // This also unsets listed_version, so the list below is made again even when the text has not
    // changed.
    marks = {};
    marks.generation = problems.generation();
    const auto file = build::comparable_path(path);
    const auto found = problems.for_file(file);
    // Edits made before the build ended, or since, as one change.
    if (found.built_text && !found.diagnostics.empty())
      marks.anchors = anchored(*found.built_text, found.diagnostics, text);
    if (const auto* live = problems.live_for_file(file); live && !live->diagnostics.empty())
      marks.live_anchors = anchored(live->text ? std::string_view(*live->text) : text, live->diagnostics, text);
  }
  if (marks.listed_version != editor.model.version()) {
    marks.current = marks.anchors.current(text);
    if (!marks.live_anchors.empty()) {
      auto live = marks.live_anchors.current(text);
      marks.current.insert(marks.current.end(), live.begin(), live.end());
      // A stable sort keeps the build's messages ahead of the server's on a shared line.
      std::stable_sort(marks.current.begin(), marks.current.end(),
                       [](const build::Diagnostic& a, const build::Diagnostic& b) { return a.line < b.line; });
    }
    marks.listed_version = editor.model.version();
  }
  return marks.current;
}

}  // namespace oak::editor

#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/json_view.hpp"

#include "lsp/text_edits.hpp"
#include "util/result.hpp"

namespace oak::editor {
class EditorModel;
}

namespace oak::lsp {

// The edits a server asks for, file by file, in the order it named them.
struct FileEdits {
  std::filesystem::path path;
  std::vector<TextEdit> edits;
};

// `changes` or `documentChanges` of a workspace edit. Creating, renaming or
// deleting files is refused, as is a URI that names no local file.
Result<std::vector<FileEdits>> parse_workspace_edit(JsonView edit);

// What applying a workspace edit did.
struct WorkspaceEditOutcome {
  std::size_t files_changed = 0;
  std::vector<std::string> failures;  // "path: why", one per file not written
};

// Applies the edits: to a file open in a tab through its buffer (one undo
// step per file), to any other by a whole, safe write. Nothing is changed
// when an edit does not fit its file (overlapping edits, an unreadable
// file): that is the error.
// `open_buffer` gives the editor bound to the tab showing a path, or null.
Result<WorkspaceEditOutcome> apply_workspace_edit(
    const std::vector<FileEdits>& files, const std::function<editor::EditorModel*(const std::filesystem::path&)>& open_buffer,
    Encoding encoding);

// "✏️ Renamed in 3 files", or why it did not happen.
std::string rename_status(const Result<WorkspaceEditOutcome>& outcome);

}  // namespace oak::lsp

/*
 * Turns a server's workspace edit from JSON into edits per file, applies them, and words the
 * result for the user. Parsing stops at the first malformed part and returns an error instead of a
 * partial list. Applying has two passes: the first reads each file and converts its edits to byte
 * edits, the second changes buffers and writes files. An error in the first pass leaves everything
 * as it was, while a failed write in the second is recorded and the rest goes on.
 */
#include "lsp/workspace_edit.hpp"

#include "editor/editor_model.hpp"
#include "util/file_io.hpp"
#include "util/text.hpp"

namespace oak::lsp {
namespace {

Result<std::vector<TextEdit>> parse_edits(JsonView array) {
  if (!array.is_array()) return Error{"the edits are not a list"};
  std::vector<TextEdit> out;
  for (const JsonView e : array) {
    auto parsed = parse_text_edit(e);
    if (!parsed) return Error{"an edit without a proper range or text"};
    out.push_back(std::move(*parsed));
  }
  return out;
}

// Edits for a path already in the list join its entry. Two entries for one closed file would each
// be worked out from the same text on disk, and the second write would undo the first.
Status add_file(std::vector<FileEdits>& out, std::string_view uri, JsonView edits) {
  const auto path = uri_to_path(std::string(uri));
  if (!path) return Error{"an edit names no local file: " + std::string(uri)};
  auto parsed = parse_edits(edits);
  if (!parsed) return parsed.error();
  for (FileEdits& f : out) {
    if (f.path == *path) {
      f.edits.insert(f.edits.end(), parsed->begin(), parsed->end());
      return Ok{};
    }
  }
  out.push_back({*path, std::move(*parsed)});
  return Ok{};
}

Status add_file(std::vector<FileEdits>& out, JsonView uri, JsonView edits) {
  if (!uri.is_string()) return Error{"an edit names no file"};
  return add_file(out, uri.string_view(), edits);
}

}  // namespace

Result<std::vector<FileEdits>> parse_workspace_edit(JsonView edit) {
  std::vector<FileEdits> out;
  if (!edit.is_object()) return Error{"the server sent no edit"};
  // When documentChanges is an array it wins, and `changes` is not looked at, even if the array is
  // empty.
  if (const JsonView changes = edit["documentChanges"]; changes.is_array()) {
    for (const JsonView change : changes) {
      // In LSP a "kind" member marks a file operation; plain text changes carry none.
      if (!change.is_object() || change.contains("kind"))
        return Error{"the edit creates, renames or deletes files, which is not supported"};
      const JsonView doc = change["textDocument"];
      if (!doc.is_object() || !change.contains("edits")) return Error{"a document change without its document or edits"};
      if (Status s = add_file(out, doc["uri"], change["edits"]); !s) return s.error();
    }
    return out;
  }
  const JsonView changes = edit["changes"];
  for (std::size_t k = 0; k < changes.member_count(); ++k) {
    const auto [uri, edits] = changes.member(k);
    if (Status s = add_file(out, uri, edits); !s) return s.error();
  }
  return out;
}

Result<WorkspaceEditOutcome> apply_workspace_edit(
    const std::vector<FileEdits>& files,
    const std::function<editor::EditorModel*(const std::filesystem::path&)>& open_buffer, Encoding encoding) {
  // Everything is worked out before anything changes, so a bad edit for
  // the third file leaves the first two alone.
  struct Planned {
    const FileEdits* file;
    editor::EditorModel* buffer;
    std::vector<ByteEdit> edits;
    std::string new_text;  // for a closed file
  };
  std::vector<Planned> plan;
  for (const FileEdits& f : files) {
    // A file without edits is neither opened nor read, and does not count as changed.
    if (f.edits.empty()) continue;
    editor::EditorModel* buffer = open_buffer ? open_buffer(f.path) : nullptr;
    std::string disk;
    if (!buffer) {
      auto read = read_whole_file(f.path);
      if (!read) return Error{path_display(f.path) + ": " + read.error().message};
      disk = std::move(*read);
    }
    // Only a view into the buffer or into `disk`, so it has to be used before either changes.
    const std::string_view text = buffer ? std::string_view(buffer->text()) : std::string_view(disk);
    auto edits = to_byte_edits(text, f.edits, encoding);
    if (!edits) return Error{path_display(f.path) + ": " + edits.error().message};
    Planned p{&f, buffer, std::move(*edits), {}};
    if (!buffer) p.new_text = apply_byte_edits(disk, p.edits);
    plan.push_back(std::move(p));
  }
  WorkspaceEditOutcome outcome;
  for (Planned& p : plan) {
    if (p.buffer) {
      apply_to_model(*p.buffer, p.edits);
      ++outcome.files_changed;
    } else if (Status written = write_file_atomically(p.file->path, p.new_text); written) {
      ++outcome.files_changed;
    } else {
      // A failed write does not roll back the files already changed: with three files and one
      // failure, files_changed is 2 and failures holds one line.
      outcome.failures.push_back(path_display(p.file->path) + ": " + written.error().message);
    }
  }
  return outcome;
}

// Only the first failure is spelled out. With 2 files changed and 3 failures the text says "2
// files", names the first failure and ends with "(and 2 more)".
std::string rename_status(const Result<WorkspaceEditOutcome>& outcome) {
  if (!outcome) return "❌ Rename failed: " + outcome.error().message;
  const std::size_t n = outcome->files_changed;
  std::string text = "✏️ Renamed in " + std::to_string(n) + (n == 1 ? " file" : " files");
  if (!outcome->failures.empty()) text += "; ❌ not written: " + outcome->failures.front();
  if (outcome->failures.size() > 1) text += " (and " + std::to_string(outcome->failures.size() - 1) + " more)";
  return text;
}

}  // namespace oak::lsp

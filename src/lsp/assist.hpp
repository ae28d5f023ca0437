#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor/undo_history.hpp"
#include "lsp/completion.hpp"
#include "lsp/locations.hpp"
#include "lsp/markdown_plain.hpp"
#include "lsp/workspace_edit.hpp"

namespace oak {
struct Tab;
}
namespace oak::editor {
class EditorModel;
}

namespace oak::lsp {

class Client;
struct Ticket;

// What the editor's language features need of the window: the buffers of
// open tabs, a way to open a file at a place, and the status line.
struct AssistServices {
  // The editor bound to the tab that shows `path` (comparable paths), or null.
  std::function<editor::EditorModel*(const std::filesystem::path&)> open_buffer;
  // Opens `path` in a tab (the usual rules) with the caret at 1-based line
  // and column (characters).
  std::function<void(const std::filesystem::path&, int line, int column)> open_at;
  std::function<void(std::string)> set_status;
};

// A place to come back to with Alt+Left.
struct Place {
  std::filesystem::path path;
  int line = 1;
  int column = 1;
};

// The editor's language features over the client: completion, hover, go
// to definition and back, references, rename, code actions, signature
// help and inlay hints. GUI thread only; answers arrive through the
// client's queue, and an answer that typing made stale is dropped (and its
// request cancelled).
class Assist {
 public:
  Assist();
  ~Assist();
  Assist(const Assist&) = delete;
  Assist& operator=(const Assist&) = delete;

  // --- Completion ---------------------------------------------------------
  struct Completion {
    bool open = false;  // the popup shows
    std::filesystem::path path;
    std::size_t asked_at = 0;    // caret when asked
    std::size_t word_start = 0;  // start of the word being completed
    CompletionList list;
    std::vector<std::size_t> shown;  // indices into list.items, best first
    std::size_t selected = 0;        // into shown
    std::uint64_t answers = 0;       // counts answers taken, for the frame that shows them
  };
  // Ctrl+Space, or a trigger character just typed.
  void complete(Client& client, const Tab& tab, const editor::EditorModel& model);
  // After the keys of a frame: filters by what was typed since, closes when
  // the caret left the word, asks again for an incomplete list. Also opens
  // completion or signature help after the server's trigger characters.
  void after_typing(Client& client, const Tab& tab, const editor::EditorModel& model, std::string_view typed);
  void move_selection(int delta);
  // Applies the selected item (one undo step with its imports).
  void accept(Client& client, editor::EditorModel& model);
  void close_completion();
  const Completion& completion() const { return completion_; }

  // --- Hover ---------------------------------------------------------------
  struct Hover {
    std::filesystem::path path;
    std::size_t offset = 0;  // the place asked about
    std::size_t word_begin = 0, word_end = 0;
    std::vector<HoverBlock> blocks;  // empty: nothing to show
    bool asked = false;
  };
  // The pointer rests at `offset` of the tab's text (none: it left the text).
  void hover_at(Client& client, const Tab& tab, std::optional<std::size_t> offset);
  const Hover& hover() const { return hover_; }

  // --- Definition and back -------------------------------------------------
  void go_to_definition(Client& client, const Tab& tab, std::size_t offset, const AssistServices& services);
  void go_back(const AssistServices& services);
  bool can_go_back() const { return !back_.empty(); }

  // --- References ----------------------------------------------------------
  void find_references(Client& client, const Tab& tab, std::size_t offset, const AssistServices& services);
  const ReferenceList& references() const { return references_; }

  // --- Rename --------------------------------------------------------------
  struct Rename {
    bool open = false;
    std::filesystem::path path;
    std::size_t offset = 0;
    std::string name;  // the field's text, the old name at first
    std::string old_name;
  };
  void start_rename(const Tab& tab, std::size_t offset);
  Rename& rename() { return rename_; }
  void commit_rename(Client& client, const Tab& tab, const AssistServices& services);
  void cancel_rename() { rename_ = {}; }

  // --- Code actions --------------------------------------------------------
  struct Action {
    std::string title;
    bool preferred = false;
    std::optional<std::vector<FileEdits>> edit;
    nlohmann::json command;  // null when none
  };
  struct Actions {
    bool open = false;
    std::filesystem::path path;
    std::vector<Action> items;
    std::size_t selected = 0;
  };
  // For the server's diagnostics on the caret's line, given back as it
  // can match them.
  void code_actions(Client& client, const Tab& tab, const editor::EditorModel& model, const AssistServices& services);
  Actions& actions() { return actions_; }
  void apply_action(Client& client, std::size_t index, const AssistServices& services);

  // --- Signature help ------------------------------------------------------
  struct Signature {
    bool open = false;
    std::filesystem::path path;
    std::string label;
    std::size_t param_begin = 0, param_end = 0;  // bytes of label; equal when none
    std::size_t call_line = 0;                   // closes when the caret leaves it
  };
  void signature_help(Client& client, const Tab& tab, const editor::EditorModel& model);
  void close_signature() { signature_ = {}; }
  const Signature& signature() const { return signature_; }

  // --- Inlay hints ---------------------------------------------------------
  struct InlayHint {
    std::size_t offset = 0;
    std::string label;
  };
  bool inlay_hints_enabled = false;
  // Asks for the hints of the tab's text when it changed; the hints for the
  // version shown, else empty.
  const std::vector<InlayHint>& inlay_hints(Client& client, const Tab& tab, const editor::EditorModel& model);

  // A server's request the client leaves to the features
  // (workspace/applyEdit, sent after a code action's command); none for
  // others.
  std::optional<nlohmann::json> server_request(const std::string& method, JsonView params, Client& client,
                                               const AssistServices& services);

  // Closes every popup (the tab changed, Escape).
  void close_all();

 private:
  struct Pending;
  void drop(Ticket& ticket, Client& client);
  std::optional<std::string> text_of(const std::filesystem::path& path, const AssistServices& services) const;

  Completion completion_;
  Hover hover_;
  Rename rename_;
  Actions actions_;
  Signature signature_;
  ReferenceList references_;
  std::vector<Place> back_;
  struct Hints {
    std::filesystem::path path;
    std::uint64_t version = 0;
    bool asked = false;
    std::vector<InlayHint> items;
  } hints_;
  std::unique_ptr<Pending> pending_;
  // Each kind's latest question; an answer to an older one is dropped.
  std::uint64_t serial_ = 0;
  std::uint64_t completion_serial_ = 0;
  std::uint64_t hover_serial_ = 0;
  std::uint64_t signature_serial_ = 0;
  std::string typed_;  // the word so far, that the list is filtered by
};

// The server's trigger characters for completion and signature help, from
// its capabilities.
std::string completion_triggers(JsonView capabilities);
std::string signature_triggers(JsonView capabilities);

// What the client declares for these features in initialize.
void add_assist_capabilities(nlohmann::json& capabilities);

}  // namespace oak::lsp

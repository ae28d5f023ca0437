/*
 * Turns editor gestures into language server requests and keeps the answers as state for the
 * editor to show. A request about a document goes through the same steps: drop the earlier ticket
 * of its kind, send the current text, convert the byte offset to a server position, then ask with
 * a callback that fills the matching member. The text has to go out before the conversion, so that
 * position and document agree. Completion, hover and signature callbacks compare a serial number,
 * and inlay hints compare path and version, so that a late answer cannot overwrite newer state.
 * Edits from rename, code actions and the server's own requests all go through
 * apply_workspace_edit.
 */
#include "lsp/assist.hpp"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "build/build_result.hpp"
#include "editor/editor_model.hpp"
#include "editor/line_index.hpp"
#include "editor/tab.hpp"
#include "lsp/client.hpp"
#include "util/file_io.hpp"
#include "util/text.hpp"

namespace oak::lsp {
namespace {

// Bytes with the high bit set count as identifier bytes, so a UTF-8 character is never split: "é"
// is C3 A9 and both bytes pass. The cast matters because std::isalnum is undefined for negative
// values.
bool is_ident(char c) {
  return c == '_' || std::isalnum(static_cast<unsigned char>(c)) != 0 || (static_cast<unsigned char>(c) & 0x80) != 0;
}

// Widens from the offset in both directions, so an offset just behind a word still finds it: in
// "foo(bar" offset 3 gives {0, 3}. Between two non-identifier bytes both ends stay at the offset,
// and callers read begin == end as "no word here".
std::pair<std::size_t, std::size_t> word_around(std::string_view text, std::size_t offset) {
  // Without the clamp an offset past the end would make text[b - 1] read outside the text.
  offset = std::min(offset, text.size());
  std::size_t b = offset;
  while (b > 0 && is_ident(text[b - 1])) --b;
  std::size_t e = offset;
  while (e < text.size() && is_ident(text[e])) ++e;
  return {b, e};
}

// UTF-16 is the protocol's default encoding, so it stands in when no server has the file.
Encoding encoding_for(Client& client, const std::filesystem::path& path) {
  const auto server = client.server_for(path);
  return server ? server->encoding() : Encoding::utf16;
}

// 1-based line and column in characters of `offset`.
Place place_at(const std::filesystem::path& path, std::string_view text, std::size_t offset) {
  const editor::LineIndex lines(text);
  const std::size_t line = lines.line_of(offset);
  // Steps by whole characters, not bytes: for the "x" in "é=x" at byte 3 the loop goes 0, 2, 3 and
  // the column is 3.
  int column = 1;
  for (std::size_t b = lines.line_start(line); b < offset; b += decode_utf8(text, b).len) ++column;
  return {path, static_cast<int>(line) + 1, column};
}

// Status lines append this after a colon, so an empty message gets words of its own.
std::string error_text(const Error& e) { return e.message.empty() ? std::string("no answer") : e.message; }

// Where `offset` is in the server's terms, the tab's latest text sent
// first; none, and the status says why, when no server has the file.
std::optional<Position> asked_position(Client& client, const Tab& tab, std::size_t offset,
                                       const AssistServices& services) {
  client.update_document(tab.path, tab.text);
  const auto position = client.position(tab.path, offset);
  if (!position && services.set_status) services.set_status("⚠️ No language server for this file");
  return position;
}

// Joins the one-byte trigger characters into a string that callers search with find. Longer
// entries are left out, since joined they would make each of their bytes a trigger: ".", "->", ":"
// gives ".:".
std::string triggers(JsonView capabilities, const char* provider) {
  std::string out;
  for (const JsonView t : capabilities[provider]["triggerCharacters"])
    if (t.string_view().size() == 1) out += t.string_view();
  return out;
}

// The server's diagnostics on `line` of the buffer, in the protocol's
// shape, for a codeAction request's context.
nlohmann::json line_diagnostics(Client& client, const std::filesystem::path& path, const editor::EditorModel& model,
                                std::size_t line) {
  nlohmann::json out = nlohmann::json::array();
  const std::filesystem::path wanted = build::comparable_path(path);
  for (const auto& [file, diagnostics] : client.diagnostics()) {
    if (build::comparable_path(file) != wanted || !diagnostics) continue;
    for (const build::Diagnostic& d : diagnostics->items) {
      if (d.line < 1 || static_cast<std::size_t>(d.line - 1) != line) continue;
      const std::size_t start = model.offset_at(line, d.column - 1);
      // An end column that is not past the start gives an empty range at the start. Columns are
      // 1-based here too: column 5 with end column 9 becomes 4 and 8.
      const std::size_t end = d.end_column > d.column ? model.offset_at(line, d.end_column - 1) : start;
      const auto a = client.position(path, start);
      const auto b = client.position(path, end);
      if (!a || !b) continue;
      // The protocol numbers errors 1 and warnings 2; whatever is not an error goes out as a
      // warning. A diagnostic without a source takes the one of its set.
      out.push_back({{"range", to_json(Range{*a, *b})},
                     {"severity", d.severity == build::Severity::error ? 1 : 2},
                     {"message", d.message},
                     {"source", d.source.empty() ? diagnostics->source : d.source}});
    }
  }
  return out;
}

}  // namespace

// One ticket per kind of request, so that asking again cancels only the earlier request of that
// kind.
struct Assist::Pending {
  Ticket completion, hover, definition, references, rename, actions, signature, hints;
};

Assist::Assist() : pending_(std::make_unique<Pending>()) {}
// Defined here because unique_ptr needs the complete Pending type to delete it.
Assist::~Assist() = default;

// Does nothing to the client when the ticket is empty. Callbacks clear their ticket once an answer
// is accepted, so a finished request is not cancelled, and after_typing can read a set completion
// ticket as "still asking".
void Assist::drop(Ticket& ticket, Client& client) {
  if (ticket) client.cancel(ticket);
  ticket = {};
}

std::string completion_triggers(JsonView capabilities) {
  return triggers(capabilities, "completionProvider");
}
std::string signature_triggers(JsonView capabilities) {
  return triggers(capabilities, "signatureHelpProvider");
}

// Writes into the caller's object: the keys assigned here are replaced whole, and others under
// "textDocument" stay. What is announced has to match what the handlers in this file can read.
void add_assist_capabilities(nlohmann::json& capabilities) {
  auto& td = capabilities["textDocument"];
  td["completion"] = {{"completionItem",
                       {{"snippetSupport", true},
                        {"insertReplaceSupport", true},
                        {"documentationFormat", {"markdown", "plaintext"}}}},
                      {"contextSupport", true}};
  td["hover"] = {{"contentFormat", {"markdown", "plaintext"}}};
  td["definition"] = {{"linkSupport", true}};
  td["references"] = nlohmann::json::object();
  td["rename"] = {{"prepareSupport", false}};
  td["codeAction"] = {{"codeActionLiteralSupport",
                       {{"codeActionKind", {{"valueSet", {"", "quickfix", "refactor", "source"}}}}}},
                      {"isPreferredSupport", true}};
  // Permits parameter labels as offset pairs, which signature_help reads alongside plain strings.
  td["signatureHelp"] = {{"signatureInformation", {{"parameterInformation", {{"labelOffsetSupport", true}}}}}};
  td["inlayHint"] = nlohmann::json::object();
  // Permits the server to send workspace/applyEdit, which server_request answers.
  capabilities["workspace"]["applyEdit"] = true;
  capabilities["workspace"]["workspaceEdit"] = {{"documentChanges", true}};
}

// An open buffer wins over the file on disk, because it may hold unsaved edits that the server's
// positions already refer to. None means the file could not be read.
std::optional<std::string> Assist::text_of(const std::filesystem::path& path, const AssistServices& services) const {
  if (services.open_buffer)
    if (const editor::EditorModel* model = services.open_buffer(path)) return model->text();
  auto read = read_whole_file(path);
  if (!read) return std::nullopt;
  return std::move(*read);
}

// --- Completion -------------------------------------------------------------

void Assist::complete(Client& client, const Tab& tab, const editor::EditorModel& model) {
  drop(pending_->completion, client);
  const std::string& text = model.text();
  const std::size_t caret = model.caret();
  client.update_document(tab.path, text);
  const auto position = client.position(tab.path, caret);
  if (!position) return;
  const std::size_t word = word_start_before(text, caret);
  // Asking again within the same word keeps the current list open while the request runs. For
  // another word or file the state is reset and closed, and only the answer count carries over.
  const bool same = completion_.open && completion_.path == tab.path && completion_.word_start == word;
  if (!same) completion_ = {false, tab.path, caret, word, {}, {}, 0, completion_.answers};
  // Kept for accept(), which needs the caret the answer was made for as well as the caret at that
  // moment, since typing may go on in between.
  completion_.asked_at = caret;
  // Kind 1 means invoked by hand or by typing a word, kind 2 by a trigger character. The second
  // applies when no part of a word stands before the caret, as after the dot in "foo.", and then
  // names that character.
  nlohmann::json context = {{"triggerKind", 1}};
  if (caret > 0 && caret == word && !is_ident(text[caret - 1]))
    context = {{"triggerKind", 2}, {"triggerCharacter", std::string(1, text[caret - 1])}};
  // The callback holds its own copy of the serial. A newer complete() or a close_completion()
  // moves completion_serial_ on, and the older answer then finds a mismatch and is ignored.
  const std::uint64_t serial = ++serial_;
  completion_serial_ = serial;
  // A member rather than a capture: after_typing keeps it current while the request runs, so the
  // answer is filtered by what has been typed when it arrives.
  typed_ = text.substr(word, caret - word);
  pending_->completion = client.request(
      tab.path, "textDocument/completion",
      {{"textDocument", Client::text_document(tab.path)}, {"position", to_json(*position)}, {"context", context}},
      [this, serial](Result<JsonView> answer) {
        if (serial != completion_serial_) return;
        pending_->completion = {};
        if (!answer) {
          completion_.open = false;
          return;
        }
        completion_.list = parse_completion(*answer);
        completion_.shown = filter_completions(completion_.list.items, typed_);
        // The top row is selected unless the server marked an item as preselected; the first such
        // item still shown after filtering wins.
        completion_.selected = 0;
        for (std::size_t k = 0; k < completion_.shown.size(); ++k)
          if (completion_.list.items[completion_.shown[k]].preselect) {
            completion_.selected = k;
            break;
          }
        // An answer with nothing left after filtering closes the list.
        completion_.open = !completion_.shown.empty();
        ++completion_.answers;
      });
}

// Works in three steps: bring an open or awaited completion list in line with the caret, close a
// signature that no longer applies, then ask anew if the last typed character is a trigger. Typing
// "." after a word therefore first closes the old list and then requests members.
void Assist::after_typing(Client& client, const Tab& tab, const editor::EditorModel& model, std::string_view typed) {
  const std::string& text = model.text();
  const std::size_t caret = model.caret();
  const bool asking = static_cast<bool>(pending_->completion);
  if ((completion_.open || asking) && completion_.path == tab.path) {
    const std::size_t word = completion_.word_start;
    // The list survives only while the caret stays in the word it was opened for and nothing is
    // selected.
    const bool inside = caret >= word && caret <= text.size() && word_start_before(text, caret) == word &&
                        model.selection().empty();
    if (!inside) {
      close_completion();
      drop(pending_->completion, client);
    } else if (std::string now = text.substr(word, caret - word); now != typed_) {
      typed_ = std::move(now);
      // An incomplete list may lack items that match the longer word, so filtering it is not
      // enough and the server is asked again. If a request is already running, the old list is
      // filtered in the meantime.
      if (completion_.list.incomplete && !asking) {
        complete(client, tab, model);
      } else {
        completion_.shown = filter_completions(completion_.list.items, typed_);
        completion_.selected = 0;
        // While a request is out, its answer decides whether the list opens.
        if (!asking) completion_.open = !completion_.shown.empty();
      }
    }
  }
  if (signature_.open && signature_.path == tab.path) {
    // The signature belongs to the line it was asked on, and a typed ")" is taken as the end of
    // the call.
    if (model.lines().line_of(caret) != signature_.call_line || typed.find(')') != std::string_view::npos)
      close_signature();
  }
  // With nothing inserted there is no character that could act as a trigger.
  if (typed.empty()) return;
  const auto server = client.server_for(tab.path);
  if (!server) return;
  const char last = typed.back();
  if (completion_triggers(server->capabilities()).find(last) != std::string::npos) complete(client, tab, model);
  if (signature_triggers(server->capabilities()).find(last) != std::string::npos) signature_help(client, tab, model);
}

// Moves with wrap-around. C++ gives a remainder the sign of its dividend, hence the extra + n:
// with 5 rows, going up from row 0 gives -1, then 4. The early return also avoids a remainder by
// zero.
void Assist::move_selection(int delta) {
  if (completion_.shown.empty()) return;
  const auto n = static_cast<long>(completion_.shown.size());
  long next = static_cast<long>(completion_.selected) + delta;
  next = ((next % n) + n) % n;
  completion_.selected = static_cast<std::size_t>(next);
}

void Assist::accept(Client& client, editor::EditorModel& model) {
  if (!completion_.open || completion_.selected >= completion_.shown.size()) return;
  // A reference into completion_.list, so the change has to be worked out before
  // close_completion() empties that list.
  const CompletionItem& item = completion_.list.items[completion_.shown[completion_.selected]];
  auto change = accept_completion(item, model.text(), completion_.asked_at, model.caret(),
                                  encoding_for(client, completion_.path));
  close_completion();
  if (change) apply_to_model(model, change->edits, change->after);
}

// Raises the serial so that an answer still on its way cannot reopen the list. The ticket is left
// alone; the next complete() drops it.
void Assist::close_completion() {
  const std::uint64_t answers = completion_.answers;
  completion_ = {};
  completion_.answers = answers;
  ++completion_serial_;
}

// --- Hover ------------------------------------------------------------------

void Assist::hover_at(Client& client, const Tab& tab, std::optional<std::size_t> offset) {
  // No offset means nothing is hovered: a running request is dropped and the hover is cleared.
  if (!offset) {
    if (hover_.asked) drop(pending_->hover, client);
    hover_ = {};
    return;
  }
  const std::string& text = tab.text;
  const auto [begin, end] = word_around(text, *offset);
  // Movement within the same word keeps the current hover instead of sending a new request.
  if (hover_.asked && hover_.path == tab.path && begin == hover_.word_begin && end == hover_.word_end && begin < end)
    return;
  drop(pending_->hover, client);
  hover_ = {};
  if (begin == end) return;
  client.update_document(tab.path, text);
  const auto position = client.position(tab.path, *offset);
  // The hover stays cleared here, so the next call over this word tries again.
  if (!position) return;
  // Marked as asked before the answer is in. A failed answer leaves the blocks empty and is not
  // asked for again while the offset stays in this word.
  hover_ = {tab.path, *offset, begin, end, {}, true};
  const std::uint64_t serial = ++serial_;
  hover_serial_ = serial;
  pending_->hover = client.request(
      tab.path, "textDocument/hover", {{"textDocument", Client::text_document(tab.path)}, {"position", to_json(*position)}},
      [this, serial](Result<JsonView> answer) {
        if (serial != hover_serial_) return;
        pending_->hover = {};
        if (answer) hover_.blocks = hover_blocks((*answer)["contents"]);
      });
}

// --- Definition, references -------------------------------------------------

void Assist::go_to_definition(Client& client, const Tab& tab, std::size_t offset, const AssistServices& services) {
  drop(pending_->definition, client);
  const auto position = asked_position(client, tab, offset, services);
  if (!position) return;
  // Taken now, not in the callback, because the text may have changed by the time the answer
  // arrives. It joins the back list only when a definition was found.
  const Place here = place_at(tab.path, tab.text, offset);
  const Encoding encoding = encoding_for(client, tab.path);
  pending_->definition = client.request(
      tab.path, "textDocument/definition",
      {{"textDocument", Client::text_document(tab.path)}, {"position", to_json(*position)}},
      [this, here, encoding, services](Result<JsonView> answer) {
        pending_->definition = {};
        if (!answer) {
          if (services.set_status) services.set_status("❌ Go to definition: " + error_text(answer.error()));
          return;
        }
        const auto locations = parse_locations(*answer);
        if (locations.empty()) {
          if (services.set_status) services.set_status("No definition found");
          return;
        }
        const Location& to = locations.front();
        const auto text = text_of(to.path, services);
        int line = static_cast<int>(to.range.start.line) + 1;
        int column = static_cast<int>(to.range.start.character) + 1;
        if (text) {
          const editor::LineIndex lines(*text);
          const Place p = place_at(to.path, *text, to_offset(*text, lines, to.range.start, encoding));
          line = p.line;
          column = p.column;
        }
        back_.push_back(here);
        // Keeps the 100 latest places by dropping the oldest.
        if (back_.size() > 100) back_.erase(back_.begin());
        if (services.open_at) services.open_at(to.path, line, column);
      });
}

void Assist::go_back(const AssistServices& services) {
  if (back_.empty()) return;
  // Copied because pop_back destroys the element.
  const Place p = back_.back();
  back_.pop_back();
  if (services.open_at) services.open_at(p.path, p.line, p.column);
}

void Assist::find_references(Client& client, const Tab& tab, std::size_t offset, const AssistServices& services) {
  drop(pending_->references, client);
  const auto position = asked_position(client, tab, offset, services);
  if (!position) return;
  const auto [begin, end] = word_around(tab.text, offset);
  // Cut out at the time of asking, so the heading names the word that was looked up even if the
  // text changes before the answer.
  const std::string symbol = tab.text.substr(begin, end - begin);
  const Encoding encoding = encoding_for(client, tab.path);
  pending_->references = client.request(
      tab.path, "textDocument/references",
      {{"textDocument", Client::text_document(tab.path)},
       {"position", to_json(*position)},
       {"context", {{"includeDeclaration", true}}}},
      [this, symbol, encoding, services](Result<JsonView> answer) {
        pending_->references = {};
        if (!answer) {
          if (services.set_status) services.set_status("❌ Find references: " + error_text(answer.error()));
          return;
        }
        references_.show(symbol, reference_rows(
                                     parse_locations(*answer),
                                     [&](const std::filesystem::path& p) { return text_of(p, services); }, encoding));
        if (services.set_status) services.set_status("🔎 " + references_.summary());
      });
}

// --- Rename -----------------------------------------------------------------

void Assist::start_rename(const Tab& tab, std::size_t offset) {
  const auto [begin, end] = word_around(tab.text, offset);
  if (begin == end) return;
  // Stores the start of the word rather than the caret, and the word twice: as the name to edit
  // and as the old name that commit_rename compares with.
  rename_ = {true, tab.path, begin, tab.text.substr(begin, end - begin), tab.text.substr(begin, end - begin)};
}

void Assist::commit_rename(Client& client, const Tab& tab, const AssistServices& services) {
  const Rename r = rename_;
  // Cleared before any check, so the rename ends here whether or not a request follows.
  rename_ = {};
  // An empty or unchanged name, or another tab in front, ends the rename without asking the
  // server.
  if (r.name.empty() || r.name == r.old_name || r.path != tab.path) return;
  drop(pending_->rename, client);
  const auto position = asked_position(client, tab, r.offset, services);
  if (!position) return;
  const Encoding encoding = encoding_for(client, tab.path);
  pending_->rename = client.request(
      tab.path, "textDocument/rename",
      {{"textDocument", Client::text_document(tab.path)}, {"position", to_json(*position)}, {"newName", r.name}},
      [this, encoding, services](Result<JsonView> answer) {
        pending_->rename = {};
        if (!answer) {
          if (services.set_status) services.set_status("❌ Rename failed: " + error_text(answer.error()));
          return;
        }
        // A null result is a successful answer that carries no edit, so it needs its own test
        // beside the error case.
        if (answer->is_null()) {
          if (services.set_status) services.set_status("❌ Rename failed: nothing to rename here");
          return;
        }
        auto files = parse_workspace_edit(*answer);
        if (!files) {
          if (services.set_status) services.set_status("❌ Rename failed: " + files.error().message);
          return;
        }
        const auto outcome = apply_workspace_edit(*files, services.open_buffer, encoding);
        if (services.set_status) services.set_status(rename_status(outcome));
      });
}

// --- Code actions -------------------------------------------------------------

void Assist::code_actions(Client& client, const Tab& tab, const editor::EditorModel& model,
                          const AssistServices& services) {
  drop(pending_->actions, client);
  client.update_document(tab.path, model.text());
  // Collected after the text is sent, because the ranges are converted to server positions. They
  // come from the caret's line, while the requested range is the selection, which is empty at a
  // bare caret.
  const nlohmann::json diagnostics = line_diagnostics(client, tab.path, model, model.lines().line_of(model.caret()));
  const auto from = client.position(tab.path, model.selection().lo());
  const auto to = client.position(tab.path, model.selection().hi());
  if (!from || !to) {
    if (services.set_status) services.set_status("⚠️ No language server for this file");
    return;
  }
  actions_ = {};
  const std::filesystem::path path = tab.path;
  pending_->actions = client.request(
      tab.path, "textDocument/codeAction",
      {{"textDocument", Client::text_document(tab.path)},
       {"range", to_json(Range{*from, *to})},
       {"context", {{"diagnostics", std::move(diagnostics)}, {"triggerKind", 1}}}},
      [this, path, services](Result<JsonView> answer) {
        pending_->actions = {};
        // An error or a null answer leaves the menu closed without a message.
        if (!answer || !answer->is_array()) return;
        Actions found{true, path, {}, 0};
        for (const JsonView a : *answer) {
          if (!a["title"].is_string()) continue;
          Action action{a["title"].string(), a.value("isPreferred", false), std::nullopt, nullptr};
          if (a.contains("edit")) {
            auto files = parse_workspace_edit(a["edit"]);
            // An action whose edit cannot be read is left out whole, rather than offered with only
            // its command.
            if (!files) continue;
            action.edit = std::move(*files);
          }
          if (a.contains("command")) {
            // A Command itself has a string command; an action holds a Command.
            action.command = (a["command"].is_string() ? a : a["command"]).to_json();
          }
          found.items.push_back(std::move(action));
        }
        // Preferred actions move to the front and the server's order is kept within both groups:
        // A, B preferred, C, D preferred becomes B, D, A, C.
        std::stable_sort(found.items.begin(), found.items.end(),
                         [](const Action& x, const Action& y) { return x.preferred && !y.preferred; });
        if (found.items.empty()) {
          if (services.set_status) services.set_status("No quick fixes here");
          return;
        }
        actions_ = std::move(found);
      });
}

void Assist::apply_action(Client& client, std::size_t index, const AssistServices& services) {
  if (!actions_.open || index >= actions_.items.size()) return;
  // Copied, since clearing actions_ below destroys the stored one.
  const Action action = actions_.items[index];
  const std::filesystem::path path = actions_.path;
  actions_ = {};
  // The edit comes before the command, the order the protocol sets when an action has both.
  if (action.edit) {
    const auto outcome = apply_workspace_edit(*action.edit, services.open_buffer, encoding_for(client, path));
    if (services.set_status)
      services.set_status(outcome ? "✅ " + action.title : "❌ " + action.title + ": " + outcome.error().message);
  }
  if (action.command.is_object() && action.command.contains("command")) {
    // The answer is ignored: changes a command makes to the text come back as a
    // workspace/applyEdit request, handled in server_request.
    client.request(path, "workspace/executeCommand",
                   {{"command", action.command["command"]},
                    {"arguments", action.command.contains("arguments") ? action.command["arguments"] : Json::array()}},
                   [](Result<JsonView>) {});
  }
}

// None tells the caller that the method is not handled here. For workspace/applyEdit the result is
// the reply to the server, with a reason when the edit cannot be read or applied as a whole.
std::optional<Json> Assist::server_request(const std::string& method, JsonView params, Client& client,
                                           const AssistServices& services) {
  if (method != "workspace/applyEdit") return std::nullopt;
  auto files = parse_workspace_edit(params["edit"]);
  if (!files) return Json{{"applied", false}, {"failureReason", files.error().message}};
  Encoding encoding = Encoding::utf16;
  // The first file's server decides the encoding for the entire edit; an empty edit has no first
  // file and keeps UTF-16.
  if (!files->empty()) encoding = encoding_for(client, files->front().path);
  const auto outcome = apply_workspace_edit(*files, services.open_buffer, encoding);
  if (!outcome) return Json{{"applied", false}, {"failureReason", outcome.error().message}};
  // Reported as applied only if no file failed.
  return Json{{"applied", outcome->failures.empty()}};
}

// --- Signature help -----------------------------------------------------------

void Assist::signature_help(Client& client, const Tab& tab, const editor::EditorModel& model) {
  drop(pending_->signature, client);
  client.update_document(tab.path, model.text());
  const auto position = client.position(tab.path, model.caret());
  if (!position) return;
  // Remembered as the call's line; after_typing closes the signature once the caret leaves it.
  const std::size_t line = model.lines().line_of(model.caret());
  const std::filesystem::path path = tab.path;
  const std::uint64_t serial = ++serial_;
  signature_serial_ = serial;
  pending_->signature = client.request(
      tab.path, "textDocument/signatureHelp",
      {{"textDocument", Client::text_document(tab.path)}, {"position", to_json(*position)}},
      [this, serial, path, line](Result<JsonView> answer) {
        if (serial != signature_serial_) return;
        pending_->signature = {};
        // A failed request becomes an empty view, so it closes the signature the same way as an
        // answer without signatures.
        const JsonView sigs = answer ? (*answer)["signatures"] : JsonView();
        if (!sigs.is_array() || sigs.empty()) {
          signature_ = {};
          return;
        }
        std::size_t active = answer->value("activeSignature", std::size_t{0});
        // An index outside the list falls back to the first signature, as the protocol does.
        if (active >= sigs.size()) active = 0;
        const JsonView sig = sigs[active];
        Signature s{true, path, sig.value("label", ""), 0, 0, line};
        // A signature's own active parameter takes precedence over the one given for the whole
        // answer.
        const std::size_t param = sig.value("activeParameter", answer->value("activeParameter", std::size_t{0}));
        const JsonView label = sig["parameters"][param]["label"];
        // A parameter label is either a pair of offsets into the signature or a piece of its text.
        // In "add(int a, int b)" the pair 4, 9 marks "int a". Both offsets are capped at the
        // label's length.
        if (label.size() == 2 && label[0].is_number_unsigned() && label[1].is_number_unsigned()) {
          // Offsets in UTF-16 units; the labels are ASCII in practice.
          s.param_begin = static_cast<std::size_t>(std::min<std::uint64_t>(label[0].unsigned_integer(), s.label.size()));
          s.param_end = static_cast<std::size_t>(std::min<std::uint64_t>(label[1].unsigned_integer(), s.label.size()));
        } else if (label.is_string()) {
          // The text form marks the first occurrence: "int b" in the example above gives 11 to 16.
          // If it is not found, both ends stay 0 and nothing is marked.
          const std::size_t at = s.label.find(label.string_view());
          if (at != std::string::npos) {
            s.param_begin = at;
            s.param_end = at + label.string_view().size();
          }
        }
        signature_ = std::move(s);
      });
}

// --- Inlay hints ----------------------------------------------------------------

const std::vector<Assist::InlayHint>& Assist::inlay_hints(Client& client, const Tab& tab,
                                                          const editor::EditorModel& model) {
  // Static because the function returns a reference, which must outlive the call.
  static const std::vector<InlayHint> none;
  if (!inlay_hints_enabled) return none;
  // Hints are cached for one path and one buffer version, so repeated calls on unchanged text send
  // nothing.
  if (hints_.path != tab.path || hints_.version != model.version()) {
    if (!hints_.asked || hints_.path != tab.path || hints_.version != model.version()) {
      drop(pending_->hints, client);
      client.update_document(tab.path, model.text());
      const auto end = client.position(tab.path, model.text().size());
      if (!end) return none;
      // clangd before 15 has them under its own name, which only its answer
      // to initialize tells: until then, asked again on a later frame.
      const auto server = client.server_for(tab.path);
      if (!server || !server->capabilities().is_object()) return none;
      const std::filesystem::path path = tab.path;
      const std::uint64_t version = model.version();
      // Stored before the request goes out, so later calls for this version do not ask again, even
      // if the request fails.
      hints_ = {path, version, true, {}};
      const bool own_name = !server->capabilities().contains("inlayHintProvider") &&
                            server->capabilities().value("clangdInlayHintsProvider", false);
      pending_->hints = client.request(
          tab.path, own_name ? "clangd/inlayHints" : "textDocument/inlayHint",
          {{"textDocument", Client::text_document(tab.path)}, {"range", to_json(Range{{0, 0}, *end})}},
          [this, &client, path, version](Result<JsonView> answer) {
            pending_->hints = {};
            // Hints for an older version or another file would land at wrong offsets, so they are
            // discarded.
            if (hints_.path != path || hints_.version != version || !answer) return;
            for (const JsonView h : *answer) {
              const auto pos = parse_position(h["position"]);
              if (!pos) continue;
              // A label is either a string or a list of parts whose values are joined: "x" and ":"
              // give "x:".
              std::string label = h["label"].string();
              for (const JsonView part : h["label"]) label += part.value("value", "");
              if (const auto at = client.offset(path, *pos); at && !label.empty())
                hints_.items.push_back({*at, label});
            }
          });
    }
  }
  // Empty right after asking; the callback fills the same list, and a later call returns it.
  return hints_.version == model.version() && hints_.path == tab.path ? hints_.items : none;
}

// Leaves the hover, references, inlay hints and back list as they are. Running requests are not
// cancelled here, and the raised completion serial keeps a late completion answer out.
void Assist::close_all() {
  close_completion();
  close_signature();
  actions_ = {};
  rename_ = {};
}

}  // namespace oak::lsp

#pragma once

// The editor's language-server client: one server per language and project
// root, started when the first file of its language opens and fed the open
// tabs' text as it changes. Everything here runs on the GUI thread and
// returns at once; answers arrive through the window's RunQueue.
//
// For features built on it (completion, hover, ...):
//   auto ticket = client.request(path, "textDocument/hover",
//       {{"textDocument", client.text_document(path)}, {"position", to_json(*client.position(path, caret))}},
//       [](Result<JsonView> answer) { ... });           // GUI thread, next frames
//   client.cancel(ticket);                           // typing made it stale
// request() first sends the tab's latest text, so positions taken with
// position() for the same text match what the server has. Offsets are the
// editor's byte offsets; positions are converted in the encoding the server
// chose (UTF-8 when it agrees, else UTF-16).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor/tab.hpp"
#include "lsp/server.hpp"
#include "lsp/server_choice.hpp"

namespace oak::lsp {

struct ClientSettings {
  bool enabled = true;
  std::string rust_analyzer_command = "rust-analyzer";
  std::string clangd_command = "clangd";
};

// A request that may still be answered; cancel() it when the answer would
// come too late to matter.
struct Ticket {
  std::weak_ptr<Server> server;
  RequestId id = 0;
  explicit operator bool() const { return !server.expired(); }
};

Json to_json(const Position& position);
Json to_json(const Range& range);

class Client {
 public:
  explicit Client(RunQueue& queue);
  // Shuts the servers down as shutdown() does.
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Takes effect for servers started afterwards; turning the client off
  // stops the running ones.
  void configure(ClientSettings settings);
  const ClientSettings& settings() const { return settings_; }
  // For frames asked for by answers and restarts; call each frame.
  void set_wake(GuiContextHandle wake);
  // What initialize declares beyond document sync and diagnostics; add
  // before the first server starts.
  void add_capabilities(std::function<void(Json& capabilities)> extend);
  // Server requests the client does not answer itself (workspace/applyEdit).
  void set_request_hook(Server::RequestHook hook);
  // The command to run instead of the one the settings name, by language
  // (for tests and the scripted server).
  void set_command(Language language, ProcessCommand command);

  // Once per frame: opens documents for new tabs (starting their server),
  // sends the edits of changed ones and saves, closes those whose tabs
  // went. `change_mark(tab)` changes whenever the tab's text may have.
  void sync(const std::vector<Tab>& tabs, const std::vector<std::filesystem::path>& open_folders,
            const std::function<std::uint64_t(const Tab&)>& change_mark);
  // Sends `text` as the document's content now, if it differs from what
  // was sent (before a request made mid-frame).
  void update_document(const std::filesystem::path& path, const std::string& text);

  // The server of an open document, if it has one running or starting.
  std::shared_ptr<Server> server_for(const std::filesystem::path& path) const;
  // A request about `path`'s document; an empty ticket (and no call of
  // `on_result`) when the file has no server.
  Ticket request(const std::filesystem::path& path, std::string method, Json params, ResponseHandler on_result);
  void cancel(const Ticket& ticket);
  void notify(const std::filesystem::path& path, std::string method, Json params);
  // {"uri": ...} of the document.
  static Json text_document(const std::filesystem::path& path);
  // Conversions for the text last sent for `path`.
  std::optional<Position> position(const std::filesystem::path& path, std::size_t offset) const;
  std::optional<std::size_t> offset(const std::filesystem::path& path, Position position) const;

  // What a view shows: the servers' log (stderr, logMessage, showMessage,
  // bad frames), each line led by the server's name.
  const LogCell& log() const { return log_; }
  // "⏳ clangd: indexing 45 %" of a busy server, else empty.
  std::string progress() const;
  std::vector<std::shared_ptr<Server>> servers() const;

  // Diagnostics of every server, by file; the generation changes with any.
  std::uint64_t diagnostics_generation() const;
  std::vector<std::pair<std::filesystem::path, const FileDiagnostics*>> diagnostics() const;

  // shutdown and exit to every server; those still there 2 s later are killed.
  void shutdown();

 private:
  struct Doc {
    std::shared_ptr<Server> server;
    std::uint64_t mark = 0;
    std::uint64_t saves = 0;
  };
  std::shared_ptr<Server> server_of(const FileLanguage& language, const std::filesystem::path& root);
  ProcessCommand command_for(Language language) const;

  RunQueue& queue_;
  LogCell log_;
  ClientSettings settings_;
  GuiContextHandle wake_;
  std::vector<std::function<void(Json&)>> capabilities_;
  Server::RequestHook request_hook_;
  std::map<Language, ProcessCommand> commands_;
  std::map<std::pair<Language, std::filesystem::path>, std::shared_ptr<Server>> servers_;
  std::map<std::filesystem::path, Doc> docs_;
  // Servers that are gone, so their diagnostics' disappearance counts.
  std::uint64_t retired_generations_ = 0;
};

}  // namespace oak::lsp

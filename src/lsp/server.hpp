#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "build/diagnostics.hpp"
#include "editor/line_index.hpp"
#include "lsp/message.hpp"
#include "lsp/position.hpp"
#include "platform/process_session.hpp"
#include "util/gui_context.hpp"
#include "util/log_cell.hpp"
#include "util/result.hpp"
#include "util/run_queue.hpp"

namespace oak::lsp {

using Clock = std::chrono::steady_clock;
using RequestId = std::int64_t;

// Called on the GUI thread with the result, or with the server's error (or
// "stopped" when the server ended first). Never called after cancel(). The
// view is valid for the call only.
using ResponseHandler = std::function<void(Result<JsonView>)>;

// How to start one server and what to tell it.
struct ServerConfig {
  std::string name;  // "clangd", shown in the log and the status
  ProcessCommand command;
  std::filesystem::path root;
  Json initialization_options;  // null: none sent
  // Answered to workspace/configuration for every item; null for each when null.
  Json configuration;
  // "run rustup component add rust-analyzer": said when it cannot start.
  std::string install_hint;
  // Added to the client capabilities of initialize (by the editor features).
  std::function<void(Json& capabilities)> extend_capabilities;
};

// Diagnostics of one file as the server last published them.
struct FileDiagnostics {
  std::string source;  // the server's name when a diagnostic names none
  std::vector<build::Diagnostic> items;
  // The text they are numbered in (the document as the server saw it);
  // none for a file that is not open.
  std::optional<std::string> text;
};

// One language server for one project root, driven from the GUI thread.
// The process's output is read on the session's thread, cut into messages
// and decoded there; writes go through a writer thread of its own. What
// comes back reaches this object only through `queue`, so nothing here ever
// waits on the server, save shutdown() at the window's close.
class Server : public std::enable_shared_from_this<Server> {
 public:
  enum class State { idle, starting, running, waiting_to_restart, stopped, failed, not_installed };

  Server(ServerConfig config, RunQueue& queue, LogCell log);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  const ServerConfig& config() const { return config_; }
  State state() const { return state_; }
  // "⚠️ clangd stopped (exit 101)", the not-installed line, or empty.
  std::string trouble() const;
  // "⏳ clangd: indexing 45 %" while the server reports progress, else empty.
  std::string progress() const;
  // Counted from the negotiated position encoding, valid once running.
  Encoding encoding() const { return encoding_; }
  // What initialize answered (absent before): valid while the server runs.
  JsonView capabilities() const { return capabilities_; }

  // The frames that replies ask for (set each frame by the owner).
  void set_wake(GuiContextHandle wake);

  void start();
  // After a failure: starts again with a fresh count of restarts.
  void restart();
  // Starts a crashed server again once its back-off has passed; asks for a
  // frame at that time.
  void tick(Clock::time_point now);

  // Messages before the server answered initialize wait for it.
  RequestId request(std::string method, Json params, ResponseHandler on_result);
  // Drops the handler and tells the server, which may stop working on it.
  void cancel(RequestId id);
  void notify(std::string method, Json params);

  // Document sync. Documents are announced once the server is ready (again
  // after every restart).
  void open_document(const std::filesystem::path& path, std::string language_id, std::string text);
  // The new text; only the range that differs from the last one is sent.
  void change_document(const std::filesystem::path& path, const std::string& text);
  void save_document(const std::filesystem::path& path);
  void close_document(const std::filesystem::path& path);
  bool has_document(const std::filesystem::path& path) const { return documents_.count(path) > 0; }
  // The version last sent for the document, if open.
  std::optional<std::int64_t> document_version(const std::filesystem::path& path) const;

  // Positions in the server's counting, for the text it was last sent.
  std::optional<Position> position_of(const std::filesystem::path& path, std::size_t offset) const;
  std::optional<std::size_t> offset_of(const std::filesystem::path& path, Position position) const;

  // What the server published, by file; the count changes with each publish.
  const std::map<std::filesystem::path, FileDiagnostics>& diagnostics() const { return diagnostics_; }
  std::uint64_t diagnostics_generation() const { return diagnostics_generation_; }

  // Called on the GUI thread for server requests the client leaves to the
  // features (workspace/applyEdit): returns the result, or none to answer
  // "method not found".
  using RequestHook = std::function<std::optional<Json>(const std::string& method, JsonView params)>;
  void set_request_hook(RequestHook hook) { request_hook_ = std::move(hook); }

  // Counts window/showMessage notices, so a view can ask to be looked at.
  std::uint64_t shown_messages() const { return shown_messages_; }

  // Bytes handed to the server so far (framing included).
  std::uint64_t bytes_sent() const;

  // shutdown, then exit; a server still there at `deadline` is killed.
  // Blocks until it has ended (the window is closing).
  void shutdown(Clock::time_point deadline);
  // Sends shutdown and exit without waiting, for shutting several down at once.
  void begin_shutdown();
  void finish_shutdown(Clock::time_point deadline);

  struct Process;

 private:
  struct Document {
    std::string language_id;
    std::int64_t version = 0;
    std::string text;
    editor::LineIndex lines;
    // Texts of versions sent but not yet published for, newest last.
    std::deque<std::pair<std::int64_t, std::string>> recent;
  };

  void launch();
  void on_message(std::uint64_t incarnation, Message message);
  void on_exit(std::uint64_t incarnation, ExitStatus status);
  void on_initialized(const Message& answer);
  void handle_request(const Message& m);
  void handle_notification(const Message& m);
  void publish_diagnostics(JsonView params);
  void on_progress(JsonView params);
  void log(const std::string& line);
  void send(std::string body);
  void announce(const std::filesystem::path& path, const Document& doc);
  Json initialize_params() const;
  void fail_pending(const std::string& why);

  ServerConfig config_;
  RunQueue& queue_;
  LogCell log_;
  State state_ = State::idle;
  std::unique_ptr<Process> process_;
  std::uint64_t incarnation_ = 0;
  GuiContextHandle wake_;

  Encoding encoding_ = Encoding::utf16;
  JsonDocument initialize_answer_;
  JsonView capabilities_;
  int sync_kind_ = 2;  // 0 none, 1 whole text, 2 incremental
  bool save_includes_text_ = false;
  std::vector<std::string> held_;  // bodies waiting for the initialize answer

  RequestId next_id_ = 1;
  RequestId initialize_id_ = 0;
  std::map<RequestId, ResponseHandler> pending_;
  std::set<RequestId> cancelled_;

  std::map<std::filesystem::path, Document> documents_;
  std::map<std::filesystem::path, FileDiagnostics> diagnostics_;
  std::uint64_t diagnostics_generation_ = 0;

  struct Progress {
    std::string title;
    std::string message;
    std::optional<int> percentage;
  };
  std::map<std::string, Progress> progress_;

  std::deque<Clock::time_point> restarts_;  // within the last few minutes
  Clock::time_point restart_at_;
  std::optional<ExitStatus> last_exit_;
  bool install_hint_given_ = false;
  RequestHook request_hook_;
  std::uint64_t shown_messages_ = 0;
};

}  // namespace oak::lsp

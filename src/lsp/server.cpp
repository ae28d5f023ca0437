/*
 * Runs one language server and speaks the protocol with it. Bytes from the server are cut and
 * decoded on the session's thread, then queued as tasks that call on_message() on the thread
 * running the queue; bodies going out pass through an outbox to a writer thread. Apart from the
 * members of Process, the state is used without locks, so the public methods belong on the queue's
 * thread. launch() begins in `starting`, the answer to initialize leads to `running`, and an exit
 * leads to a delayed restart or to `failed`. Documents are kept here across restarts and announced
 * anew to each process.
 */
#include "lsp/server.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "lsp/framing.hpp"
#include "lsp/server_choice.hpp"
#include "util/text.hpp"

namespace oak::lsp {
namespace {

// The log keeps this much; a chatty server costs no more.
constexpr std::size_t kMaxLogBytes = 4 << 20;
// Restarts longer ago than this no longer count against the server.
constexpr auto kRestartWindow = std::chrono::minutes(3);
// With this many restarts inside the window, the next exit is final until restart() is called.
constexpr std::size_t kMaxRestarts = 3;
// Texts of the last versions sent, kept to place diagnostics that answer an older one.
constexpr std::size_t kRecentTexts = 3;

// Counts the bytes that do not continue a character, so "é" with its two bytes is one.
std::size_t codepoints(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// An id may be a string or a number; either way this gives text usable as a key or in the log.
std::string id_text(const Json& id) { return id.is_string() ? id.get<std::string>() : id.dump(); }
std::string id_text(JsonView id) { return id.is_string() ? id.string() : id.dump(); }

const char* message_kind(int type) {
  switch (type) {
    case 1: return "error";
    case 2: return "warning";
    case 3: return "info";
    default: return "log";
  }
}

std::string exit_text(const ExitStatus& status) {
  if (status.signal != 0) return "signal " + std::to_string(status.signal);
  return "exit " + std::to_string(status.code);
}

// The typed zeros pick the std::size_t overload of value(); a plain 0 would pick the int one.
Position read_position(JsonView j) { return {j.value("line", std::size_t{0}), j.value("character", std::size_t{0})}; }

}  // namespace

// The process and the threads around it. The reader (the session's thread)
// cuts and decodes messages and hands them to the GUI queue; the writer
// takes framed bodies from the outbox, so a server that stops reading holds
// up nobody.
struct Server::Process {
  Process(RunQueue& q, LogCell l, std::string n) : queue(q), log(std::move(l)), name(std::move(n)) {}
  // `closing` makes the writer leave without draining the outbox. The writer must be joined before
  // the session is reset, since write_loop() uses the session.
  ~Process() {
    {
      // Set under the lock, so the writer cannot miss the change between testing its condition and
      // going to sleep.
      std::lock_guard lock(mutex);
      closing = true;
    }
    cv.notify_all();
    if (session) session->close_stdin();
    if (writer.joinable()) writer.join();
    if (session) session->stop(std::chrono::milliseconds(0));
    session.reset();  // joins the reader before the rest goes
  }

  // `sent` counts what was queued here, whether or not the server has read it.
  void push(std::string bytes) {
    sent += bytes.size();
    {
      std::lock_guard lock(mutex);
      outbox.push_back(std::move(bytes));
    }
    cv.notify_all();
  }

  // After what is queued: end of input for the server.
  void close_after_drain() {
    {
      std::lock_guard lock(mutex);
      close_when_drained = true;
    }
    cv.notify_all();
  }

  // The only place that writes to the server, which keeps bodies whole and in the order of push().
  void write_loop() {
    for (;;) {
      std::string bytes;
      {
        std::unique_lock lock(mutex);
        cv.wait(lock, [this] { return closing || !outbox.empty() || close_when_drained; });
        // Closing wins over a filled outbox: what is still queued is dropped.
        if (closing) return;
        // Reached with an empty outbox only after close_after_drain(), when everything queued
        // before has been written.
        if (outbox.empty()) {
          lock.unlock();
          session->close_stdin();
          return;
        }
        bytes = std::move(outbox.front());
        outbox.pop_front();
      }
      // Written with the lock released, so push() does not wait for a slow server.
      if (!session->write(bytes)) continue;  // ended: its exit tells the rest
    }
  }

  // The task is queued before the repaint is asked for, so the frame that follows finds it. The
  // handle is copied under the lock and used outside it.
  void deliver(std::function<void()> task) {
    queue.queue(std::move(task));
    GuiContextHandle w;
    {
      std::lock_guard lock(wake_mutex);
      w = wake;
    }
    if (w) w->request_repaint();
  }

  void log_line(const std::string& line) { log.append_bounded("[" + name + "] " + line + "\n", kMaxLogBytes); }

  // The session's thread.
  void on_stderr(std::string_view piece) {
    {
      // on_exit() reads this text from another thread, hence a lock of its own.
      std::lock_guard lock(early_mutex);
      if (early_err.size() < 4096) early_err.append(piece.substr(0, 4096 - early_err.size()));
    }
    // A piece can end anywhere in a line: after "ab\ncd" the line "ab" is logged and "cd" waits
    // for the rest.
    err_line.append(piece);
    std::size_t from = 0;
    for (std::size_t nl; (nl = err_line.find('\n', from)) != std::string::npos; from = nl + 1) {
      std::string_view line = std::string_view(err_line).substr(from, nl - from);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      log_line(utf8_lossy(line));
    }
    err_line.erase(0, from);
    // Output without line breaks is logged in chunks, so the buffer cannot grow without limit.
    if (err_line.size() > 64 * 1024) {
      log_line(utf8_lossy(err_line));
      err_line.clear();
    }
  }

  RunQueue& queue;
  LogCell log;
  std::string name;
  // Empty until launch() has started the program, because the callbacks need this object first.
  std::optional<ProcessSession> session;
  std::unique_ptr<FrameReader> reader;
  // Used only on the session's thread, so it has no lock.
  std::string err_line;
  // The start of standard error: a rustup proxy without its component says so there.
  std::mutex early_mutex;
  std::string early_err;

  // Guards the outbox and the two flags after it.
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<std::string> outbox;
  bool closing = false;
  bool close_when_drained = false;
  std::thread writer;
  std::atomic<std::uint64_t> sent{0};  // handed to the writer

  // Guards `wake`, which set_wake() replaces while deliver() may be reading it on another thread.
  std::mutex wake_mutex;
  GuiContextHandle wake;

  // Seen by shutdown(), set on the reader's thread.
  std::mutex end_mutex;
  std::condition_variable end_cv;
  // 0 means that no shutdown request was sent.
  std::atomic<RequestId> shutdown_id{0};
  bool shutdown_answered = false;
  bool exited = false;
};

Server::Server(ServerConfig config, RunQueue& queue, LogCell log)
    : config_(std::move(config)), queue_(queue), log_(std::move(log)) {}

// Joins both threads. Tasks still in the queue hold only a weak pointer and then do nothing.
Server::~Server() { process_.reset(); }

void Server::log(const std::string& line) { log_.append_bounded("[" + config_.name + "] " + line + "\n", kMaxLogBytes); }

std::string Server::trouble() const {
  if (state_ == State::not_installed) return "⚠️ " + config_.name + " is not installed: " + config_.install_hint;
  if (state_ == State::failed)
    return "⚠️ " + config_.name + " stopped" + (last_exit_ ? " (" + exit_text(*last_exit_) + ")" : std::string());
  return {};
}

// Shows one running task for all of them: the last by token order.
std::string Server::progress() const {
  if (progress_.empty()) return {};
  const Progress& p = progress_.rbegin()->second;
  std::string title = p.title.empty() ? p.message : p.title;
  // Lowers a first capital to fit in mid-line, unless a second one follows: "Indexing" becomes
  // "indexing", while "LSP" stays.
  if (!title.empty() && title[0] >= 'A' && title[0] <= 'Z' && (title.size() < 2 || !(title[1] >= 'A' && title[1] <= 'Z')))
    title[0] = static_cast<char>(title[0] - 'A' + 'a');
  std::string line = "⏳ " + config_.name;
  if (!title.empty()) line += ": " + title;
  if (p.percentage) line += " " + std::to_string(*p.percentage) + " %";
  return line;
}

// Kept twice: `wake_` is handed to later processes, and the copy in the current one is read from
// its threads.
void Server::set_wake(GuiContextHandle wake) {
  wake_ = wake;
  if (!process_) return;
  std::lock_guard lock(process_->wake_mutex);
  process_->wake = std::move(wake);
}

std::uint64_t Server::bytes_sent() const { return process_ ? process_->sent.load() : 0; }

// Does nothing in the other states, so a failed server is not started again from here; restart()
// does that.
void Server::start() {
  if (state_ == State::idle || state_ == State::stopped) launch();
}

void Server::restart() {
  // Forgetting the earlier restarts gives the server its full number of tries again.
  restarts_.clear();
  process_.reset();
  launch();
}

// Has to be called regularly, since nothing else carries out a planned restart. When called too
// early it asks for a repaint at the due time.
void Server::tick(Clock::time_point now) {
  if (state_ != State::waiting_to_restart) return;
  if (now >= restart_at_) {
    restarts_.push_back(now);
    launch();
  } else if (wake_) {
    wake_->request_repaint_at(restart_at_);
  }
}

// Starts a fresh process and drops what belonged to the last one. `documents_` and `pending_` are
// kept, and on failure the pending requests are answered with an error.
void Server::launch() {
  process_.reset();
  // Each process gets its own number, which its tasks carry; on_message() and on_exit() drop those
  // of an earlier process still in the queue.
  const std::uint64_t incarnation = ++incarnation_;
  progress_.clear();
  held_.clear();
  capabilities_ = {};
  initialize_answer_ = {};
  auto process = std::make_unique<Process>(queue_, log_, config_.name);
  process->wake = wake_;
  // The callbacks may hold a plain pointer because ~Process() ends the session's thread before the
  // members they use go away.
  Process* raw = process.get();
  // Needs a Server owned by a shared_ptr; otherwise the lock() in the tasks would find nothing and
  // each message would be lost.
  std::weak_ptr<Server> weak = weak_from_this();
  raw->reader = std::make_unique<FrameReader>(
      [raw, weak, incarnation](std::string&& body) {
        // Decoded on the session's thread, so a large answer does not hold up the GUI.
        auto decoded = decode_message(body);
        if (!decoded) {
          raw->log_line("Ignored a message: " + decoded.error().message);
          return;
        }
        // finish_shutdown() blocks the thread that would run the queue, so the answer it waits for
        // is signalled directly from here.
        if (decoded->kind == Message::Kind::response && decoded->id.is_number_integer() &&
            decoded->id.get<RequestId>() == raw->shutdown_id.load()) {
          std::lock_guard lock(raw->end_mutex);
          raw->shutdown_answered = true;
          raw->end_cv.notify_all();
        }
        raw->deliver([weak, incarnation, m = std::move(*decoded)]() mutable {
          if (auto self = weak.lock()) self->on_message(incarnation, std::move(m));
        });
      },
      [raw](std::string&& what) { raw->log_line(what); });
  SessionCallbacks callbacks;
  callbacks.on_output = [raw](OutputStream stream, std::string_view piece) {
    if (stream == OutputStream::Out)
      raw->reader->feed(piece);
    else
      raw->on_stderr(piece);
  };
  callbacks.on_exit = [raw, weak, incarnation](ExitStatus status) {
    // Logs a last line that came without a line break.
    if (!raw->err_line.empty()) raw->log_line(utf8_lossy(raw->err_line));
    {
      std::lock_guard lock(raw->end_mutex);
      raw->exited = true;
      raw->end_cv.notify_all();
    }
    raw->deliver([weak, incarnation, status] {
      if (auto self = weak.lock()) self->on_exit(incarnation, status);
    });
  };
  ProcessCommand command = config_.command;
  std::error_code ec;
  if (command.working_directory.empty() && std::filesystem::is_directory(config_.root, ec))
    command.working_directory = config_.root;
  // Looked up first, so a missing program becomes `not_installed` with its hint rather than a
  // failed start.
  const bool installed = find_on_path(command.program).has_value();
  // Callbacks may come from here on, before `raw->session` is set below, so they must not use it.
  // The reader they do use was made above.
  auto session = installed ? ProcessSession::start(command, std::move(callbacks)) : Result<ProcessSession>(Error{});
  if (!session) {
    if (!installed) {
      state_ = State::not_installed;
      // Logged once per Server, however often a launch is tried.
      if (!install_hint_given_) log(trouble());
      install_hint_given_ = true;
    } else {
      state_ = State::failed;
      last_exit_.reset();
      log("Could not start " + command.program + ": " + session.error().message);
    }
    fail_pending(config_.name + " is not running");
    return;
  }
  raw->session.emplace(std::move(*session));
  // Started only now because write_loop() uses the session without testing for it.
  raw->writer = std::thread([raw] { raw->write_loop(); });
  // Moving the unique_ptr leaves the object where it is, so `raw` in the callbacks stays right.
  process_ = std::move(process);
  state_ = State::starting;
  log("Started " + command.program + " in " + config_.root.string());
  initialize_id_ = next_id_++;
  // Pushed directly: in `starting`, send() would hold it back, and nothing would ever release it.
  process_->push(frame(encode_request(initialize_id_, "initialize", initialize_params())));
}

Json Server::initialize_params() const {
  Json capabilities = {
      {"general", {{"positionEncodings", {"utf-8", "utf-16"}}}},
      // Servers from before the protocol had positionEncodings read this.
      {"offsetEncoding", {"utf-8", "utf-16"}},
      {"textDocument",
       {{"synchronization", {{"dynamicRegistration", false}, {"didSave", true}, {"willSave", false}}},
        {"publishDiagnostics", {{"relatedInformation", false}, {"versionSupport", true}}}}},
      {"window", {{"workDoneProgress", true}, {"showMessage", Json::object()}}},
      {"workspace", {{"configuration", true}, {"workspaceFolders", false}}},
  };
  // Runs last, so it can add to the defaults above or replace them.
  if (config_.extend_capabilities) config_.extend_capabilities(capabilities);
  Json params = {
      {"processId", static_cast<std::int64_t>(::getpid())},
      {"clientInfo", {{"name", "OAKBENCH"}}},
      {"rootUri", path_to_uri(config_.root)},
      {"rootPath", config_.root.string()},
      {"capabilities", std::move(capabilities)},
      {"workspaceFolders", Json::array({{{"uri", path_to_uri(config_.root)}, {"name", config_.root.filename().string()}}})},
  };
  if (!config_.initialization_options.is_null()) params["initializationOptions"] = config_.initialization_options;
  return params;
}

// While starting, bodies wait in `held_` until on_initialized(). In the other states they are
// dropped.
void Server::send(std::string body) {
  if (state_ == State::running && process_)
    process_->push(frame(body));
  else if (state_ == State::starting)
    held_.push_back(std::move(body));
}

RequestId Server::request(std::string method, Json params, ResponseHandler on_result) {
  const RequestId id = next_id_++;
  if (state_ != State::running && state_ != State::starting) {
    // Reported through the queue, so the handler does not run inside the caller's own call and the
    // id is returned first.
    queue_.queue([on_result = std::move(on_result), name = config_.name] {
      if (on_result) on_result(Error{name + " is not running"});
    });
    return id;
  }
  pending_[id] = std::move(on_result);
  send(encode_request(id, method, params));
  return id;
}

// The handler is dropped without being called. The id is remembered because the server may answer
// all the same, and on_message() then stays quiet about it.
void Server::cancel(RequestId id) {
  if (pending_.erase(id) == 0) return;
  cancelled_.insert(id);
  send(encode_notification("$/cancelRequest", {{"id", id}}));
}

void Server::notify(std::string method, Json params) { send(encode_notification(method, params)); }

// The handlers are queued rather than called here, so they see the Server after its change of
// state is complete.
void Server::fail_pending(const std::string& why) {
  auto pending = std::move(pending_);
  pending_.clear();
  cancelled_.clear();
  for (auto& [id, handler] : pending)
    if (handler) queue_.queue([handler = std::move(handler), why] { handler(Error{why}); });
}

void Server::on_message(std::uint64_t incarnation, Message m) {
  if (incarnation != incarnation_) return;
  switch (m.kind) {
    case Message::Kind::response: {
      // The client's ids are integers, so a string id cannot belong to one of its requests.
      const RequestId id = m.id.is_number_integer() ? m.id.get<RequestId>() : -1;
      // The answer to initialize has no entry in `pending_` and is caught here by its id.
      if (id == initialize_id_ && state_ == State::starting) {
        if (m.error) {
          log("initialize failed: " + m.error->message);
          state_ = State::failed;
          last_exit_.reset();
          fail_pending(config_.name + " did not start");
          process_.reset();
        } else {
          on_initialized(m);
        }
        return;
      }
      const auto it = pending_.find(id);
      if (it == pending_.end()) {
        if (cancelled_.erase(id) == 0) log("Ignored a response to unknown id " + id_text(m.id));
        return;
      }
      // Taken out before the call, since the handler may send or cancel requests and so change
      // `pending_`. The result it receives is a view into the document held by `m`.
      ResponseHandler handler = std::move(it->second);
      pending_.erase(it);
      if (!handler) return;
      if (m.error)
        handler(Error{m.error->message.empty() ? "error " + std::to_string(m.error->code) : m.error->message});
      else
        handler(m.result);
      return;
    }
    case Message::Kind::request: handle_request(m); return;
    case Message::Kind::notification: handle_notification(m); return;
  }
}

// The order matters: `initialized` first, then the open documents, then the held bodies, which may
// refer to those documents.
void Server::on_initialized(const Message& answer) {
  const JsonView result = answer.result;
  const JsonView capabilities = result["capabilities"];
  // Keeps the document alive that `capabilities_` looks into.
  initialize_answer_ = answer.document;
  capabilities_ = capabilities;
  // The choice may stand in either of two places, the second used by older servers. Without one
  // the protocol's default is UTF-16.
  encoding_ = capabilities["positionEncoding"].string_view() == "utf-8" || result["offsetEncoding"].string_view() == "utf-8"
                  ? Encoding::utf8
                  : Encoding::utf16;
  // Kinds are 0 for no changes, 1 for the whole text and 2 for the edited range. A server that
  // says nothing gets whole texts.
  sync_kind_ = 1;
  save_includes_text_ = false;
  // The member is either a bare kind or an object with details; an object without `change` means
  // kind 0.
  if (const JsonView sync = capabilities["textDocumentSync"]; sync.is_number_integer()) {
    sync_kind_ = capabilities.value("textDocumentSync", 1);
  } else if (sync.is_object()) {
    sync_kind_ = sync.value("change", 0);
    // `save` may also be a plain boolean, which has no members and so gives false.
    save_includes_text_ = sync["save"].value("includeText", false);
  }
  // Must be set before announce(), because send() would put the bodies into `held_` while
  // starting.
  state_ = State::running;
  log(std::string("Ready, positions in ") + (encoding_ == Encoding::utf8 ? "UTF-8" : "UTF-16"));
  process_->push(frame(encode_notification("initialized", Json::object())));
  for (auto& [path, doc] : documents_) announce(path, doc);
  for (auto& body : held_) process_->push(frame(body));
  held_.clear();
}

void Server::announce(const std::filesystem::path& path, const Document& doc) {
  send(encode_notification("textDocument/didOpen", {{"textDocument",
                                                      {{"uri", path_to_uri(path)},
                                                       {"languageId", doc.language_id},
                                                       {"version", doc.version},
                                                       {"text", doc.text}}}}));
}

// For a path already open this is a change, and the language given is ignored.
void Server::open_document(const std::filesystem::path& path, std::string language_id, std::string text) {
  if (auto it = documents_.find(path); it != documents_.end()) {
    change_document(path, text);
    return;
  }
  Document& doc = documents_[path];
  doc.language_id = std::move(language_id);
  doc.version = 1;
  doc.lines = editor::LineIndex(text);
  doc.text = std::move(text);
  // In other states nothing is sent; on_initialized() announces the document later with its text
  // of that time.
  if (state_ == State::running) announce(path, doc);
}

// Finds the one changed stretch by its common start and end: from "abcd" to "abXd" the prefix is 2
// and the suffix 1, so one byte replaces one.
void Server::change_document(const std::filesystem::path& path, const std::string& text) {
  const auto it = documents_.find(path);
  if (it == documents_.end()) return;
  Document& doc = it->second;
  if (doc.text == text) return;
  const std::string& old = doc.text;
  std::size_t prefix = 0;
  const std::size_t shorter = std::min(old.size(), text.size());
  while (prefix < shorter && old[prefix] == text[prefix]) ++prefix;
  // Limited to what the prefix left over, so the two cannot overlap: "aa" to "aaa" has prefix 2,
  // suffix 0 and one byte inserted.
  std::size_t suffix = 0;
  while (suffix < shorter - prefix && old[old.size() - 1 - suffix] == text[text.size() - 1 - suffix]) ++suffix;
  // Never split a UTF-8 sequence: the range would not count in UTF-16.
  const auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
  while (prefix > 0 && (continuation(old[prefix]) || (prefix < text.size() && continuation(text[prefix])))) --prefix;
  while (suffix > 0 && continuation(old[old.size() - suffix])) --suffix;
  const std::size_t removed = old.size() - suffix - prefix;
  const std::size_t inserted = text.size() - suffix - prefix;
  Json change;
  // When not live, the text and version are still updated below, ready for a later didOpen.
  const bool live = state_ == State::running && sync_kind_ != 0;
  if (live && sync_kind_ == 2) {
    change = {{"range",
               {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}}},
              {"text", text.substr(prefix, inserted)}};
    // Positions refer to the text before the change, so they are worked out before `doc.text` and
    // its lines are edited; `old` is a reference to that same text.
    const Position start = to_position(old, doc.lines, prefix, encoding_);
    const Position end = to_position(old, doc.lines, prefix + removed, encoding_);
    change["range"]["start"] = {{"line", start.line}, {"character", start.character}};
    change["range"]["end"] = {{"line", end.line}, {"character", end.character}};
  }
  doc.text.replace(prefix, removed, text, prefix, inserted);
  // Updates the index with the edit just made, so it must get the new text and the same three
  // numbers.
  doc.lines.apply_edit(doc.text, prefix, removed, inserted);
  ++doc.version;
  if (!live) return;
  if (sync_kind_ == 1) change = {{"text", doc.text}};
  // Holds the new version as well, so it is found once later edits have replaced it.
  doc.recent.emplace_back(doc.version, doc.text);
  while (doc.recent.size() > kRecentTexts) doc.recent.pop_front();
  send(encode_notification("textDocument/didChange",
                           {{"textDocument", {{"uri", path_to_uri(path)}, {"version", doc.version}}},
                            {"contentChanges", Json::array({std::move(change)})}}));
}

void Server::save_document(const std::filesystem::path& path) {
  const auto it = documents_.find(path);
  if (it == documents_.end()) return;
  Json params = {{"textDocument", {{"uri", path_to_uri(path)}}}};
  // Sent only if the server asked for it in its capabilities.
  if (save_includes_text_) params["text"] = it->second.text;
  send(encode_notification("textDocument/didSave", params));
}

void Server::close_document(const std::filesystem::path& path) {
  if (documents_.erase(path) == 0) return;
  send(encode_notification("textDocument/didClose", {{"textDocument", {{"uri", path_to_uri(path)}}}}));
}

std::optional<std::int64_t> Server::document_version(const std::filesystem::path& path) const {
  const auto it = documents_.find(path);
  if (it == documents_.end()) return std::nullopt;
  return it->second.version;
}

// Uses the last text given here and the server's own unit, so the result fits a request sent right
// after.
std::optional<Position> Server::position_of(const std::filesystem::path& path, std::size_t offset) const {
  const auto it = documents_.find(path);
  if (it == documents_.end()) return std::nullopt;
  return to_position(it->second.text, it->second.lines, offset, encoding_);
}

std::optional<std::size_t> Server::offset_of(const std::filesystem::path& path, Position position) const {
  const auto it = documents_.find(path);
  if (it == documents_.end()) return std::nullopt;
  return to_offset(it->second.text, it->second.lines, position, encoding_);
}

// Each request gets exactly one reply, be it a result, null or an error, since the server may be
// waiting for it.
void Server::handle_request(const Message& m) {
  Json result;
  if (m.method == "workspace/configuration") {
    result = Json::array();
    // The answer needs one entry per item asked for, in order; each gets the same configuration,
    // so three items give three copies.
    if (m.params["items"].is_array())
      for (std::size_t i = 0; i < m.params["items"].size(); ++i) result.push_back(config_.configuration);
  } else if (m.method == "window/workDoneProgress/create" || m.method == "client/registerCapability" ||
             m.method == "client/unregisterCapability") {
    result = nullptr;
  } else if (m.method == "window/showMessageRequest") {
    // No choice is offered to the user; null tells the server that none was made.
    log(std::string(message_kind(m.params.value("type", 4))) + ": " + m.params.value("message", ""));
    result = nullptr;
  } else if (m.method == "workspace/workspaceFolders") {
    result = Json::array({{{"uri", path_to_uri(config_.root)}, {"name", config_.root.filename().string()}}});
  } else if (auto answer = request_hook_ ? request_hook_(m.method, m.params) : std::nullopt) {
    // The hook is asked only about methods not handled above, so it cannot replace those answers.
    result = std::move(*answer);
  } else {
    log("Answered an unknown request " + m.method + " with \"method not found\"");
    if (process_) process_->push(frame(encode_error_response(m.id, kMethodNotFound, "Unknown method " + m.method)));
    return;
  }
  if (process_) process_->push(frame(encode_response(m.id, result)));
}

void Server::handle_notification(const Message& m) {
  if (m.method == "textDocument/publishDiagnostics") {
    publish_diagnostics(m.params);
  } else if (m.method == "window/logMessage" || m.method == "window/showMessage") {
    const int type = m.params.value("type", 4);
    const std::string text = m.params.value("message", "");
    log(std::string(m.method == "window/showMessage" ? "📣 " : "") + message_kind(type) + ": " + text);
    if (m.method == "window/showMessage") ++shown_messages_;
  } else if (m.method == "$/progress") {
    on_progress(m.params);
  } else if (m.method.rfind("$/", 0) == 0 || m.method == "telemetry/event") {
    // Optional by the protocol's rules.
  } else {
    log("Ignored an unknown notification " + m.method);
  }
}

void Server::on_progress(JsonView params) {
  // Without a token the progress could not be matched to a later report or end.
  if (!params.contains("token")) return;
  const std::string token = id_text(params["token"]);
  const JsonView value = params["value"];
  if (!value.is_object()) return;
  const std::string_view kind = value["kind"].string_view();
  if (kind == "end") {
    progress_.erase(token);
    return;
  }
  if (kind != "begin" && kind != "report") return;
  // Made on demand, so a report without its begin works too. Members missing from a report keep
  // their earlier values.
  Progress& p = progress_[token];
  if (value["title"].is_string()) p.title = value["title"].string();
  if (value["message"].is_string()) p.message = value["message"].string();
  // Clamped while still a double, as converting a value outside the range of int is undefined.
  if (value["percentage"].is_number()) p.percentage = static_cast<int>(std::clamp(value["percentage"].number(), 0.0, 100.0));
}

// Replaces everything known for the file, so an empty list clears it. Positions are turned into
// lines and characters here, while the text they refer to is at hand.
void Server::publish_diagnostics(JsonView params) {
  if (!params["uri"].is_string()) {
    log("Ignored diagnostics without a file");
    return;
  }
  const auto path = uri_to_path(params["uri"].string());
  if (!path) {
    log("Ignored diagnostics for " + params["uri"].string());
    return;
  }
  FileDiagnostics published;
  published.source = config_.name;
  // The text the positions are counted in; it stays null for a file that is not open.
  const std::string* basis = nullptr;
  const editor::LineIndex* lines = nullptr;
  editor::LineIndex recent_lines;
  if (const auto doc = documents_.find(*path); doc != documents_.end()) {
    basis = &doc->second.text;
    lines = &doc->second.lines;
    if (params["version"].is_number_integer()) {
      const std::int64_t version = params["version"].integer();
      // The server may have looked at an older version. If that is still in `recent`, its
      // positions are read in that text; otherwise the current text is used.
      for (const auto& [v, text] : doc->second.recent)
        if (v == version && v != doc->second.version) {
          recent_lines = editor::LineIndex(text);
          basis = &text;
          lines = &recent_lines;
        }
    }
  }
  for (const JsonView d : params["diagnostics"]) {
    if (!d["range"].is_object()) continue;
    // A missing severity counts as an error, and 2 and 3 both become warnings.
    const int severity = d.value("severity", 1);
    if (severity == 4) continue;  // hints (unused code, say) are drawn by nobody
    build::Diagnostic out;
    out.severity = severity == 1 ? build::Severity::error : build::Severity::warning;
    if (const JsonView code = d["code"]; !code.absent())
      out.code = code.is_string() ? code.string() : code.is_number() ? code.dump() : "";
    // The server's name: clangd calls its compiler's findings "clang".
    out.source = config_.name;
    const std::string message = d.value("message", "");
    // The first line is the message and the others become notes, without empty ones: "a\n\nb"
    // gives message "a" and note "b".
    const std::size_t nl = message.find('\n');
    out.message = message.substr(0, nl);
    if (nl != std::string::npos) {
      std::string_view rest = std::string_view(message).substr(nl + 1);
      while (!rest.empty()) {
        const std::size_t end_of_line = std::min(rest.find('\n'), rest.size());
        if (end_of_line > 0) out.notes.emplace_back(rest.substr(0, end_of_line));
        rest.remove_prefix(std::min(end_of_line + 1, rest.size()));
      }
    }
    const Position start = read_position(d["range"]["start"]);
    const Position end = read_position(d["range"]["end"]);
    if (basis) {
      const std::size_t from = to_offset(*basis, *lines, start, encoding_);
      // An end before the start is moved up to it, which keeps the lengths below from going
      // negative.
      const std::size_t to = std::max(from, to_offset(*basis, *lines, end, encoding_));
      const editor::LineCol at = lines->to_line_col(from);
      const std::size_t line_start = lines->line_start(at.line);
      out.line = static_cast<int>(at.line + 1);
      // Bytes become characters: with only "é" in front, `at.byte` is 2 and the column is 1 + 1 =
      // 2.
      out.column = static_cast<int>(codepoints(std::string_view(*basis).substr(line_start, at.byte)) + 1);
      if (lines->line_of(to) == at.line)
        out.end_column = static_cast<int>(codepoints(std::string_view(*basis).substr(line_start, to - line_start)) + 1);
    } else {
      // With no text to count in, the server's units stand in for characters.
      out.line = static_cast<int>(start.line + 1);
      out.column = static_cast<int>(start.character + 1);
      if (end.line == start.line) out.end_column = static_cast<int>(end.character + 1);
    }
    // 0 means that there is no end to show, as for an empty range.
    if (out.end_column <= out.column) out.end_column = 0;
    out.file = path->string();
    published.items.push_back(std::move(out));
  }
  // The text goes along with the items, because their lines and columns were counted in it.
  if (basis) published.text = *basis;
  diagnostics_[*path] = std::move(published);
  ++diagnostics_generation_;
}

void Server::on_exit(std::uint64_t incarnation, ExitStatus status) {
  // A process that was already replaced must not disturb the state of the new one.
  if (incarnation != incarnation_) return;
  std::string early;
  // Copied out first, since the reset below destroys the string together with its lock.
  if (process_) {
    std::lock_guard lock(process_->early_mutex);
    early = process_->early_err;
  }
  process_.reset();
  // rustup's proxy runs, then finds no component to hand over to.
  if (state_ == State::starting && !status.success() &&
      (early.find("Unknown binary") != std::string::npos || early.find("is not installed") != std::string::npos)) {
    state_ = State::not_installed;
    fail_pending(config_.name + " is not installed");
    if (!install_hint_given_) log(trouble());
    install_hint_given_ = true;
    return;
  }
  progress_.clear();
  fail_pending(config_.name + " stopped");
  // An exit after begin_shutdown() was asked for, so it is neither logged nor followed by a
  // restart.
  if (state_ == State::stopped) return;
  last_exit_ = status;
  log("Ended (" + exit_text(status) + ")");
  const auto now = Clock::now();
  while (!restarts_.empty() && now - restarts_.front() > kRestartWindow) restarts_.pop_front();
  // `restarts_` holds only the automatic restarts of the last three minutes, in order of time.
  if (restarts_.size() >= kMaxRestarts) {
    state_ = State::failed;
    log(trouble());
    return;
  }
  state_ = State::waiting_to_restart;
  // The wait doubles with each recent restart: 1, 2, then 4 seconds for none, one or two of them.
  restart_at_ = now + std::chrono::seconds(1) * (1 << restarts_.size());
  if (wake_) wake_->request_repaint_at(restart_at_);
}

// Only sends the request; the waiting is done in finish_shutdown(). A server still starting is not
// asked, as it has not answered initialize yet.
void Server::begin_shutdown() {
  if (!process_) {
    state_ = State::stopped;
    return;
  }
  if (state_ == State::running) {
    const RequestId id = next_id_++;
    // Set before the push, or a quick answer could reach the reader while the id is still 0 and go
    // unnoticed.
    process_->shutdown_id = id;
    process_->push(frame(encode_request(id, "shutdown", nullptr)));
  }
  // From here on send() drops bodies and on_exit() plans no restart.
  state_ = State::stopped;
}

void Server::finish_shutdown(Clock::time_point deadline) {
  if (!process_) return;
  Process& p = *process_;
  {
    std::unique_lock lock(p.end_mutex);
    // Skipped if no request was sent. An exit ends the wait too, since no answer can follow it.
    if (p.shutdown_id.load() != 0) p.end_cv.wait_until(lock, deadline, [&p] { return p.shutdown_answered || p.exited; });
  }
  // Pushed directly, because send() drops everything once the state is `stopped`.
  p.push(frame(encode_notification("exit", nullptr)));
  // Input ends only after the queue is written, so the server still gets its `exit`.
  p.close_after_drain();
  {
    std::unique_lock lock(p.end_mutex);
    // Shares the deadline with the first wait, so both together do not run past it. The reset
    // below then stops a server that is still there.
    p.end_cv.wait_until(lock, deadline, [&p] { return p.exited; });
  }
  process_.reset();
  fail_pending(config_.name + " stopped");
}

void Server::shutdown(Clock::time_point deadline) {
  begin_shutdown();
  finish_shutdown(deadline);
}

}  // namespace oak::lsp

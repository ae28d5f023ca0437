/*
 * Feeds the open tabs to language servers, one per language and project root, and carries
 * questions and notices to whichever server holds a file. The frequent call is sync: it opens,
 * changes, saves and closes documents to match the tabs, then ticks the servers. Requests, notices
 * and position conversions find their server through the documents sync has recorded, so a file it
 * has not opened gets an empty result. Wake, hook and capability extenders are kept here and
 * handed to each server as it is made.
 */
#include "lsp/client.hpp"

#include <set>

#include "build/build_result.hpp"
#include "platform/process.hpp"

namespace oak::lsp {
namespace fs = std::filesystem;
namespace {

// One allowance for all servers together, since shutdown computes a single deadline from it.
constexpr auto kShutdownGrace = std::chrono::seconds(2);

std::string install_hint(Language language) {
  if (language == Language::rust) return "run rustup component add rust-analyzer";
#ifdef __APPLE__
  return "run brew install llvm";
#else
  return "run apt install clangd";
#endif
}

const char* server_name(Language language) { return language == Language::rust ? "rust-analyzer" : "clangd"; }

// rustup's own answer, for a rust-analyzer that is installed as a component
// but has no proxy on PATH.
std::optional<std::string> rustup_which() {
  // Every failure here ends in nullopt, and command_for then keeps the plain "rust-analyzer" name.
  if (!find_on_path("rustup")) return std::nullopt;
  ProcessSpec spec;
  spec.program = "rustup";
  spec.args = {"which", "rust-analyzer"};
  spec.stderr_mode = OutputMode::Discard;
  auto run = run_process(spec);
  if (!run || !run->status.success()) return std::nullopt;
  std::string out = run->out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace

Json to_json(const Position& p) { return {{"line", p.line}, {"character", p.character}}; }
Json to_json(const Range& r) { return {{"start", to_json(r.start)}, {"end", to_json(r.end)}}; }

Client::Client(RunQueue& queue) : queue_(queue) {}

Client::~Client() { shutdown(); }

// A changed command reaches only servers made afterwards, because server_of returns an existing
// one untouched. Turning the setting off stops everything at once; after it is turned on again,
// the next sync opens the tabs afresh.
void Client::configure(ClientSettings settings) {
  settings_ = std::move(settings);
  if (!settings_.enabled) shutdown();
}

void Client::set_wake(GuiContextHandle wake) {
  if (wake_ == wake) return;
  wake_ = wake;
  for (auto& [key, server] : servers_) server->set_wake(wake_);
}

// Extenders are copied into a server's config when it is made, so add them before the first sync
// that needs them.
void Client::add_capabilities(std::function<void(Json&)> extend) { capabilities_.push_back(std::move(extend)); }

void Client::set_request_hook(Server::RequestHook hook) {
  request_hook_ = std::move(hook);
  for (auto& [key, server] : servers_) server->set_request_hook(request_hook_);
}

void Client::set_command(Language language, ProcessCommand command) { commands_[language] = std::move(command); }

// A command given through set_command wins over the settings. The fallback searches run only for
// the default names; a custom command is returned as it is, found on PATH or not.
ProcessCommand Client::command_for(Language language) const {
  if (const auto it = commands_.find(language); it != commands_.end()) return it->second;
  ProcessCommand command;
  if (language == Language::rust) {
    command.program = settings_.rust_analyzer_command;
    if (command.program == "rust-analyzer" && !find_on_path(command.program))
      if (auto named = rustup_which()) command.program = *named;
  } else {
    command.program = settings_.clangd_command;
    if (command.program == "clangd" && !find_on_path(command.program))
      for (int version = 20; version >= 11; --version) {
        // Counts down so the newest wins: with clangd-18 and clangd-15 on PATH, 20 and 19 miss and
        // clangd-18 is taken.
        const std::string candidate = "clangd-" + std::to_string(version);
        if (find_on_path(candidate)) {
          command.program = candidate;
          break;
        }
      }
  }
  return command;
}

std::shared_ptr<Server> Client::server_of(const FileLanguage& language, const fs::path& root) {
  // Indexing inserts a null entry for a new key, which is why the search through servers_ below
  // tests each pointer before using it.
  auto& slot = servers_[{language.language, root}];
  if (slot) return slot;
  ServerConfig config;
  config.name = server_name(language.language);
  config.command = command_for(language.language);
  config.root = root;
  config.install_hint = install_hint(language.language);
  if (language.language == Language::rust)
    if (const auto target = board_target(root)) {
      config.initialization_options = rust_analyzer_options(*target);
      config.configuration = config.initialization_options;
    }
  config.extend_capabilities = [extends = capabilities_](Json& capabilities) {
    for (const auto& extend : extends) extend(capabilities);
  };
  // A language whose server is not installed is said once, not once per root.
  for (const auto& [key, other] : servers_)
    if (other && key.first == language.language && other->state() == Server::State::not_installed) {
      // Two keys now hold the same server, so code that must treat each server once goes through
      // servers().
      slot = other;
      return slot;
    }
  slot = std::make_shared<Server>(std::move(config), queue_, log_);
  // Wake and hook are set before start, so they are in place before the server can send anything.
  slot->set_wake(wake_);
  slot->set_request_hook(request_hook_);
  slot->start();
  return slot;
}

void Client::sync(const std::vector<Tab>& tabs, const std::vector<fs::path>& open_folders,
                  const std::function<std::uint64_t(const Tab&)>& change_mark) {
  std::set<fs::path> seen;
  if (settings_.enabled) {
    for (const Tab& tab : tabs) {
      const auto language = language_of(tab.path);
      if (!language) continue;
      const fs::path path = build::comparable_path(tab.path);
      // When two tabs show the same file, the first one supplies the text and the later ones are
      // skipped.
      if (!seen.insert(path).second) continue;
      auto doc = docs_.find(path);
      const std::uint64_t mark = change_mark(tab);
      if (doc == docs_.end()) {
        auto server = server_of(*language, project_root(language->language, path, open_folders));
        server->open_document(path, language->language_id, tab.text);
        // The document stays with this server until it closes, even if open_folders changes later.
        docs_.emplace(path, Doc{server, mark, tab.saves});
        continue;
      }
      if (doc->second.mark != mark) {
        doc->second.mark = mark;
        doc->second.server->change_document(path, tab.text);
      }
      // The text goes out again ahead of the save notice, whether or not the mark moved. If the
      // mark goes from 7 to 8 and saves from 2 to 3 between calls, the server gets two changes and
      // then the save.
      if (doc->second.saves != tab.saves) {
        doc->second.saves = tab.saves;
        doc->second.server->change_document(path, tab.text);
        doc->second.server->save_document(path);
      }
    }
  }
  // With the feature disabled, seen is empty and every remaining document is closed here.
  for (auto it = docs_.begin(); it != docs_.end();) {
    if (seen.count(it->first)) {
      ++it;
      continue;
    }
    it->second.server->close_document(it->first);
    it = docs_.erase(it);
  }
  const auto now = Clock::now();
  for (auto& [key, server] : servers_) server->tick(now);
}

// Sends text ahead of the next sync. The stored mark is left alone, so that sync still sends the
// tab's text if its mark has moved.
void Client::update_document(const fs::path& path, const std::string& text) {
  const auto doc = docs_.find(build::comparable_path(path));
  if (doc != docs_.end()) doc->second.server->change_document(doc->first, text);
}

// A server that is still starting counts as usable; any other state but running gives null.
std::shared_ptr<Server> Client::server_for(const fs::path& path) const {
  const auto doc = docs_.find(build::comparable_path(path));
  if (doc == docs_.end()) return nullptr;
  const auto state = doc->second.server->state();
  if (state != Server::State::running && state != Server::State::starting) return nullptr;
  return doc->second.server;
}

Ticket Client::request(const fs::path& path, std::string method, Json params, ResponseHandler on_result) {
  auto server = server_for(path);
  // Without a usable server the handler is dropped uncalled, so callers must not wait for it.
  if (!server) return {};
  const RequestId id = server->request(std::move(method), std::move(params), std::move(on_result));
  return Ticket{server, id};
}

// The ticket does not keep its server alive; an empty ticket, or one whose server is gone, does
// nothing.
void Client::cancel(const Ticket& ticket) {
  if (auto server = ticket.server.lock()) server->cancel(ticket.id);
}

void Client::notify(const fs::path& path, std::string method, Json params) {
  if (auto server = server_for(path)) server->notify(std::move(method), std::move(params));
}

Json Client::text_document(const fs::path& path) { return {{"uri", path_to_uri(build::comparable_path(path))}}; }

std::optional<Position> Client::position(const fs::path& path, std::size_t offset) const {
  const auto doc = docs_.find(build::comparable_path(path));
  if (doc == docs_.end()) return std::nullopt;
  return doc->second.server->position_of(doc->first, offset);
}

std::optional<std::size_t> Client::offset(const fs::path& path, Position position) const {
  const auto doc = docs_.find(build::comparable_path(path));
  if (doc == docs_.end()) return std::nullopt;
  return doc->second.server->offset_of(doc->first, position);
}

std::string Client::progress() const {
  for (const auto& [key, server] : servers_)
    if (auto line = server->progress(); !line.empty()) return line;
  return {};
}

std::vector<std::shared_ptr<Server>> Client::servers() const {
  std::vector<std::shared_ptr<Server>> out;
  for (const auto& [key, server] : servers_)
    if (std::find(out.begin(), out.end(), server) == out.end()) out.push_back(server);
  return out;
}

// For example, servers at 3 and 4 with nothing retired give 7; shutdown then stores 8, and new
// servers count on from there.
std::uint64_t Client::diagnostics_generation() const {
  std::uint64_t sum = retired_generations_;
  for (const auto& server : servers()) sum += server->diagnostics_generation();
  return sum;
}

// The pointers lead into the servers' own storage, so use them at once and never across a
// shutdown.
std::vector<std::pair<fs::path, const FileDiagnostics*>> Client::diagnostics() const {
  std::vector<std::pair<fs::path, const FileDiagnostics*>> out;
  for (const auto& server : servers())
    for (const auto& [path, file] : server->diagnostics()) out.emplace_back(path, &file);
  return out;
}

void Client::shutdown() {
  const auto deadline = Clock::now() + kShutdownGrace;
  // All servers are told to stop before any is waited for, so they wind down side by side within
  // the shared deadline.
  for (const auto& server : servers()) server->begin_shutdown();
  for (const auto& server : servers()) server->finish_shutdown(deadline);
  // Counted on, so that the diagnostics' going is a change too.
  retired_generations_ = diagnostics_generation() + 1;
  docs_.clear();
  servers_.clear();
}

}  // namespace oak::lsp

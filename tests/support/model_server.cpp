/*
 * Starts the model server program as a child process, learns its port from its first output line
 * and reads back the requests it recorded. The constructor runs the process on a thread and waits
 * for a promise that the output callback fulfils; port_ stays 0 if that fails. Options become
 * command-line arguments and files in dir_, where the server also writes prompts.jsonl for
 * requests() and prompts(). Two helpers at the end find an unused port and wait on a condition.
 */
#include "support/model_server.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>

namespace oak::testing {
namespace {

std::vector<std::string> server_arguments(const ModelServerOptions& options, const TempDir& dir) {
  std::vector<std::string> args = {"--port", "0", "--record", (dir / "prompts.jsonl").string(),
                                   "--protocol", options.protocol,
                                   "--piece-size", std::to_string(options.piece_size),
                                   "--piece-delay-ms", std::to_string(options.piece_delay_ms),
                                   "--status", std::to_string(options.status)};
  if (!options.models.empty()) {
    std::string names;
    for (const std::string& name : options.models) names += (names.empty() ? "" : ",") + name;
    args.insert(args.end(), {"--models", names});
  }
  if (options.answer) {
    write_file(dir / "answer.txt", *options.answer);
    args.insert(args.end(), {"--answer-file", (dir / "answer.txt").string()});
  }
  for (std::size_t i = 0; i < options.answers.size(); ++i) {
    const auto file = dir / ("answer_" + std::to_string(i) + ".txt");
    write_file(file, options.answers[i]);
    args.insert(args.end(), {"--answer-file", file.string()});
  }
  if (!options.answer && options.answers.empty()) args.emplace_back("--demo");
  const std::pair<bool, const char*> switches[] = {
      {options.close_mid_body, "--close-mid-body"},
      {options.stall_mid_body, "--stall-mid-body"},
      {options.error_mid_stream, "--error-mid-stream"},
      {options.finish_length, "--finish-length"},
      {options.omit_end, "--omit-end"},
      {options.keep_alive, "--keep-alive"},
      {options.split_writes, "--split-writes"},
      {options.never_answer, "--never-answer"},
      {options.needs_prompt_connection, "--needs-prompt-connection"},
  };
  for (const auto& [on, name] : switches)
    if (on) args.emplace_back(name);
  return args;
}

// The port of the "listening HOST:PORT" line, or 0.
std::uint16_t port_of(const std::string& line) {
  const std::size_t colon = line.rfind(':');
  if (!line.starts_with("listening ") || colon == std::string::npos) return 0;
  return static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)));
}

}  // namespace

ModelServer::ModelServer(const ModelServerOptions& options) {
  // Shared by the callback and the thread, and kept alive by their copies; a promise cannot be
  // copied, so it has to sit behind a pointer for std::function to hold it.
  auto port = std::make_shared<std::promise<std::uint16_t>>();
  auto first_line = std::make_shared<std::string>();
  auto announced = std::make_shared<bool>(false);
  ProcessSpec spec;
  spec.program = OAKBENCH_MODEL_SERVER;
  spec.args = server_arguments(options, dir_);
  spec.stderr_mode = OutputMode::Discard;
  spec.control = control_;
  spec.on_output = [=](OutputStream stream, std::string_view piece) {
    if (stream != OutputStream::Out || *announced) return;
    first_line->append(piece);
    const std::size_t lf = first_line->find('\n');
    if (lf == std::string::npos) return;
    *announced = true;
    port->set_value(port_of(first_line->substr(0, lf)));
  };
  std::future<std::uint16_t> port_future = port->get_future();
  runner_ = std::thread([spec, port, announced] {
    const auto ran = run_process(spec);
    // A server that never announced itself ends the wait with port 0.
    if (!*announced) {
      *announced = true;
      // Reached only if no line was announced, since setting a promise twice throws. It also
      // spares the constructor the full 10 s when the program exits at once.
      port->set_value(0);
    }
    (void)ran;
  });
  if (port_future.wait_for(std::chrono::seconds(10)) == std::future_status::ready) port_ = port_future.get();
  if (port_ == 0) ADD_FAILURE() << "the model server " << OAKBENCH_MODEL_SERVER << " did not start";
}

ModelServer::~ModelServer() {
  // Stop first, or the join would wait for a server that runs on by itself; the join must finish
  // before runner_ and dir_ are destroyed.
  control_->stop();
  runner_.join();
}

std::string ModelServer::url() const {
  EXPECT_NE(port_, 0) << "no model server";
  return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> ModelServer::prompts() const {
  std::vector<std::string> prompts;
  for (const nlohmann::json& request : requests()) prompts.push_back(request.at("prompt").get<std::string>());
  return prompts;
}

std::vector<nlohmann::json> ModelServer::requests() const {
  std::vector<nlohmann::json> requests;
  std::istringstream lines(read_file(dir_ / "prompts.jsonl"));
  // One JSON object per line; the file is read afresh on each call, so requests recorded since the
  // last call show up.
  for (std::string line; std::getline(lines, line);) requests.push_back(nlohmann::json::parse(line));
  return requests;
}

std::uint16_t unused_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose; getsockname() then reads the choice back, in network byte
  // order.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ADD_FAILURE() << "no loopback port";
  }
  // Freed again at once; the system hands out ephemeral ports in turn, so
  // nothing else takes it while the test runs.
  ::close(fd);
  return ntohs(address.sin_port);
}

// The condition is tested before the clock, so one that no longer holds gives true even with a
// zero timeout.
bool wait_while(const std::function<bool()>& pending, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (pending()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace oak::testing

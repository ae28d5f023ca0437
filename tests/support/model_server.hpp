#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.hpp"
#include "support/temp_dir.hpp"

namespace oak::testing {

struct ModelServerOptions {
  std::string protocol = "oakbench";  // or "openai", "ollama"
  std::vector<std::string> models;    // empty: the server's own (oakbench-demo)
  std::optional<std::string> answer;  // none: the server's demo answers
  // Answers in turn, the last for every later prompt (instead of `answer`).
  std::vector<std::string> answers;
  std::size_t piece_size = 0;         // 0: the whole answer in one piece
  unsigned piece_delay_ms = 0;
  unsigned status = 200;
  bool close_mid_body = false;
  bool stall_mid_body = false;
  bool error_mid_stream = false;  // openai, ollama
  bool finish_length = false;     // openai, ollama
  bool omit_end = false;
  bool keep_alive = false;  // openai, ollama
  bool split_writes = false;
  bool never_answer = false;
  bool needs_prompt_connection = false;  // oakbench: streams only while the prompt request is open
};

// The loopback model server binary, started on a free port for one test and
// stopped when the object goes away.
class ModelServer {
 public:
  explicit ModelServer(const ModelServerOptions& options = {});
  ~ModelServer();
  ModelServer(const ModelServer&) = delete;
  ModelServer& operator=(const ModelServer&) = delete;

  // "http://127.0.0.1:PORT"; the test fails when the server did not start.
  std::string url() const;

  // The prompts the server has received, in order.
  std::vector<std::string> prompts() const;

  // The requests that carried them, in order, as the server recorded them:
  // "prompt", "path", "authorization" (or null) and, for openai and ollama,
  // the request's JSON as "body".
  std::vector<nlohmann::json> requests() const;

 private:
  TempDir dir_;
  std::shared_ptr<ProcessControl> control_ = std::make_shared<ProcessControl>();
  std::thread runner_;
  std::uint16_t port_ = 0;
};

// A loopback port on which nothing listens (connections are refused).
std::uint16_t unused_loopback_port();

// Polls while `pending` holds (a request's `busy`, say), at most `timeout`;
// true when it stopped holding.
bool wait_while(const std::function<bool()>& pending,
                std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace oak::testing

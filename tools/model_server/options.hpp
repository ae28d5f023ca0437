#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace oak::model_server {

enum class Protocol { Oakbench, OpenAi, Ollama };

struct Options {
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;  // 0: the system picks a free one
  std::optional<std::string> port_file;
  Protocol protocol = Protocol::Oakbench;
  std::vector<std::string> models = {"oakbench-demo"};  // the names the chat protocols accept
  // The n-th prompt gets the n-th file, later ones the last; none: the demo answers.
  std::vector<std::string> answer_files;
  std::size_t piece_size = 0;                            // 0: the whole answer in one piece
  unsigned piece_delay_ms = 0;
  unsigned status = 200;
  bool close_mid_body = false;
  bool stall_mid_body = false;
  bool error_mid_stream = false;
  bool finish_length = false;
  bool omit_end = false;
  bool keep_alive = false;
  bool split_writes = false;
  bool never_answer = false;
  bool needs_prompt_connection = false;
  std::optional<std::string> record_file;
  bool verbose = false;
};

struct Usage {
  std::string text;
  bool is_error = false;
};

// The options, or the text to print instead (help, or what was wrong).
std::variant<Options, Usage> parse_options(int argc, char** argv);

}  // namespace oak::model_server

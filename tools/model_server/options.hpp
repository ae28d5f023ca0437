#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace oak::model_server {

struct Options {
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;  // 0: the system picks a free one
  std::optional<std::string> port_file;
  std::optional<std::string> answer_file;  // none: the demo answers
  std::size_t piece_size = 0;              // 0: the whole answer in one piece
  unsigned piece_delay_ms = 0;
  unsigned status = 200;
  bool close_mid_body = false;
  bool never_answer = false;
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

#include "options.hpp"

#include <charconv>
#include <limits>
#include <string_view>

namespace oak::model_server {
namespace {

constexpr std::string_view kUsage = R"(usage: oakbench_model_server [options]

A small model server for OAKBENCH: POST /prompt takes {"prompt": ...},
GET /prompt-stream streams the answer as "data:" lines ending with
"data:__DOWNLOAD__". Line breaks of the answer travel as CR inside the
payloads, so the client's src/main.rs keeps its lines.

  --host H            address to listen on (default 127.0.0.1)
  --port N            port to listen on; 0 picks a free one (default 0)
  --port-file F       also write the chosen port to F
  --answer-file F     answer every prompt with the text of F
  --demo              answer with example programs chosen by words of the
                      prompt (the default without --answer-file); implies
                      --piece-size 24 --piece-delay-ms 30 unless given
  --piece-size N      cut the answer into pieces of N bytes (0: one piece)
  --piece-delay-ms N  wait N ms between pieces
  --status N          answer both requests with HTTP status N
  --close-mid-body    close the connection after half of the stream's pieces
  --never-answer      read requests but never reply
  --record F          append every prompt received to F as a JSON line
  --verbose           log requests on standard error
  --help              show this text

The first line on standard output is "listening HOST:PORT".
)";

template <class T>
bool parse_number(std::string_view text, T& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

Usage usage_error(std::string what) {
  return Usage{what + "\n(--help shows the options)\n", true};
}

}  // namespace

std::variant<Options, Usage> parse_options(int argc, char** argv) {
  Options options;
  bool demo = false;
  bool piece_size_given = false;
  bool piece_delay_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string_view(argv[++i]);
    };
    const auto number = [&](auto& out) -> bool {
      const auto text = value();
      return text && parse_number(*text, out);
    };

    if (arg == "--help" || arg == "-h") return Usage{std::string(kUsage), false};
    if (arg == "--close-mid-body") {
      options.close_mid_body = true;
    } else if (arg == "--never-answer") {
      options.never_answer = true;
    } else if (arg == "--demo") {
      demo = true;
    } else if (arg == "--verbose") {
      options.verbose = true;
    } else if (arg == "--host") {
      const auto text = value();
      if (!text) return usage_error("--host needs an address");
      options.host = std::string(*text);
    } else if (arg == "--port") {
      if (!number(options.port)) return usage_error("--port needs a number from 0 to 65535");
    } else if (arg == "--piece-size") {
      if (!number(options.piece_size)) return usage_error("--piece-size needs a number");
      piece_size_given = true;
    } else if (arg == "--piece-delay-ms") {
      if (!number(options.piece_delay_ms)) return usage_error("--piece-delay-ms needs a number");
      piece_delay_given = true;
    } else if (arg == "--status") {
      if (!number(options.status) || options.status < 100 || options.status > 599)
        return usage_error("--status needs an HTTP status from 100 to 599");
    } else if (arg == "--answer-file" || arg == "--record" || arg == "--port-file") {
      const auto text = value();
      if (!text) return usage_error(std::string(arg) + " needs a file name");
      auto& target = arg == "--answer-file" ? options.answer_file
                     : arg == "--record"    ? options.record_file
                                            : options.port_file;
      target = std::string(*text);
    } else {
      return usage_error("unknown option: " + std::string(arg));
    }
  }
  if (demo && options.answer_file) return usage_error("--demo and --answer-file exclude each other");
  if (!options.answer_file) {
    // Demo answers stream in visibly, like a model's.
    if (!piece_size_given) options.piece_size = 24;
    if (!piece_delay_given) options.piece_delay_ms = 30;
  }
  return options;
}

}  // namespace oak::model_server

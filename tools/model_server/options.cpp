/*
 * Turns the command line into either a filled Options or a text to print, with a flag that says
 * whether it is an error. One pass over the arguments dispatches on each name: plain switches go
 * through a table of member pointers, the others read their value from the next argument and check
 * it on the spot. The first bad argument ends the pass. Checks that involve several options, and
 * the demo's pacing defaults, wait until the pass is over, so the order of options on the command
 * line does not change their outcome.
 */
#include "options.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <string_view>
#include <utility>

namespace oak::model_server {
namespace {

// Printed as it stands by --help. It repeats values set elsewhere: 24 and 30 from the end of
// parse_options, the host, port, protocol and model defaults from options.hpp; change both
// together.
constexpr std::string_view kUsage = R"(usage: oakbench_model_server [options]

A small model server for OAKBENCH. It speaks one of three protocols:

  oakbench  POST /prompt takes {"prompt": ...}, GET /prompt-stream streams
            the answer as "data:" lines ending with "data:__DOWNLOAD__".
            Line breaks of the answer travel as CR inside the payloads, so
            the client's src/main.rs keeps its lines.
  openai    POST /v1/chat/completions streams chat completion chunks as
            server-sent events ending with "data: [DONE]";
            GET /v1/models lists the models.
  ollama    POST /api/chat streams JSON lines ending with "done": true;
            GET /api/tags lists the models.

The answer is the same for every protocol; for openai and ollama it answers
the last "user" message.

  --host H            address to listen on (default 127.0.0.1)
  --port N            port to listen on; 0 picks a free one (default 0)
  --port-file F       also write the chosen port to F
  --protocol P        oakbench, openai or ollama (default oakbench)
  --models A,B,...    the model names openai and ollama accept; others are
                      not found (default oakbench-demo)
  --answer-file F     answer every prompt with the text of F; given again,
                      the n-th prompt gets the n-th file and later ones the last
  --demo              answer with example programs chosen by words of the
                      prompt (the default without --answer-file); implies
                      --piece-size 24 --piece-delay-ms 30 unless given. A
                      prompt that holds the current program in a ```rust
                      block and asks for it faster or slower gets that
                      program back with its delay_ms(N) halved or doubled
  --piece-size N      cut the answer into pieces of N bytes (0: one piece)
  --piece-delay-ms N  wait N ms between pieces
  --status N          answer both requests (oakbench) or the chat request
                      (openai, ollama) with HTTP status N
  --close-mid-body    close the connection after half of the stream's pieces
  --stall-mid-body    stop sending after half of the stream's pieces but keep
                      the connection open until the client goes away
  --error-mid-stream  after half of the pieces, send the protocol's error
                      object in the stream and end it (openai, ollama)
  --finish-length     end with finish reason "length", as when the answer is
                      cut off by the token limit (openai, ollama)
  --omit-end          end the body cleanly but without the protocol's end
                      marker: no "data:__DOWNLOAD__" (oakbench), no finishing
                      chunk and "data: [DONE]" (openai), no "done": true
                      line (ollama)
  --keep-alive        send ": keep-alive" comments and blank lines (openai)
                      or blank lines (ollama) before every event
  --split-writes      send every event in two writes cut in its middle, with
                      a pause of 5 ms (or --piece-delay-ms) between them
  --never-answer      read requests but never reply (openai, ollama: only the
                      chat request)
  --needs-prompt-connection
                      (oakbench) stream only while the client keeps the
                      prompt request's connection open, as a server that
                      stops generating when it is dropped
  --record F          append every prompt received to F as a JSON line:
                      "prompt", "path", "authorization" and, for openai and
                      ollama, the request's JSON as "body"
  --verbose           log requests on standard error
  --help              show this text

The first line on standard output is "listening HOST:PORT".
)";

template <class T>
bool parse_number(std::string_view text, T& out) {
  // Success needs the whole text consumed and a value that fits T. For a 16-bit unsigned T, "8080"
  // passes, while "", "80x" and "70000" fail; "-1" fails for any unsigned T, since from_chars
  // takes no minus sign there.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

Usage usage_error(std::string what) {
  return Usage{what + "\n(--help shows the options)\n", true};
}

std::optional<Protocol> protocol_named(std::string_view name) {
  if (name == "oakbench") return Protocol::Oakbench;
  if (name == "openai") return Protocol::OpenAi;
  if (name == "ollama") return Protocol::Ollama;
  return std::nullopt;
}

// "a,b,c" as its names; none when a name is empty.
std::optional<std::vector<std::string>> model_list(std::string_view text) {
  std::vector<std::string> names;
  for (;;) {
    const std::size_t comma = text.find(',');
    // Without a comma, comma is npos and substr takes the rest. "a,b" gives "a", leaves "b", then
    // returns both; "a," leaves an empty rest, so the next turn returns none.
    const std::string_view name = text.substr(0, comma);
    if (name.empty()) return std::nullopt;
    names.emplace_back(name);
    if (comma == std::string_view::npos) return names;
    text.remove_prefix(comma + 1);
  }
}

// What is wrong with a combination of options, if anything.
std::optional<std::string> conflict(const Options& options) {
  // The three all act at half of the stream, so one at most can be set; two of them give 2 here
  // and are refused.
  const int cuts = int(options.close_mid_body) + int(options.stall_mid_body) + int(options.error_mid_stream);
  if (cuts > 1) return "--close-mid-body, --stall-mid-body and --error-mid-stream exclude each other";
  // The finish reason travels at the end of the reply, in what --omit-end leaves out.
  if (options.finish_length && options.omit_end) return "--finish-length and --omit-end exclude each other";
  if (options.protocol == Protocol::Oakbench) {
    // The oakbench stream has no finish reason, no error object and no
    // comment lines to carry these.
    if (options.finish_length) return "--finish-length needs --protocol openai or ollama";
    if (options.error_mid_stream) return "--error-mid-stream needs --protocol openai or ollama";
    if (options.keep_alive) return "--keep-alive needs --protocol openai or ollama";
  }
  return std::nullopt;
}

}  // namespace

std::variant<Options, Usage> parse_options(int argc, char** argv) {
  Options options;
  bool demo = false;
  bool piece_size_given = false;
  bool piece_delay_given = false;
  // The size is part of the type: a new switch needs its row here, a higher count and its bool in
  // Options, but no branch below. A count higher than the rows leaves an entry with an empty name
  // and a null pointer, which an empty argument would match.
  const std::array<std::pair<std::string_view, bool Options::*>, 10> switches{{
      {"--close-mid-body", &Options::close_mid_body},
      {"--stall-mid-body", &Options::stall_mid_body},
      {"--error-mid-stream", &Options::error_mid_stream},
      {"--finish-length", &Options::finish_length},
      {"--omit-end", &Options::omit_end},
      {"--keep-alive", &Options::keep_alive},
      {"--split-writes", &Options::split_writes},
      {"--never-answer", &Options::never_answer},
      {"--needs-prompt-connection", &Options::needs_prompt_connection},
      {"--verbose", &Options::verbose},
  }};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Moves i onto the value, so the loop does not see it as an option. Whatever comes next is
    // taken, even if it begins with dashes; none is returned only at the end of the arguments.
    // Call it once per option, as every successful call consumes an argument.
    const auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string_view(argv[++i]);
    };
    // The type of the target sets the range, so --port stops at 65535 by its uint16_t alone.
    const auto number = [&](auto& out) -> bool {
      const auto text = value();
      return text && parse_number(*text, out);
    };

    // Help wins over anything after it, but an error before it is reported first.
    if (arg == "--help" || arg == "-h") return Usage{std::string(kUsage), false};
    const auto flag = std::find_if(switches.begin(), switches.end(), [&](const auto& s) { return s.first == arg; });
    if (flag != switches.end()) {
      options.*(flag->second) = true;
    } else if (arg == "--demo") {
      demo = true;
    } else if (arg == "--host") {
      const auto text = value();
      if (!text) return usage_error("--host needs an address");
      options.host = std::string(*text);
    } else if (arg == "--port") {
      if (!number(options.port)) return usage_error("--port needs a number from 0 to 65535");
    } else if (arg == "--protocol") {
      const auto text = value();
      const auto protocol = text ? protocol_named(*text) : std::nullopt;
      if (!protocol) return usage_error("--protocol needs oakbench, openai or ollama");
      options.protocol = *protocol;
    } else if (arg == "--models") {
      const auto text = value();
      auto names = text ? model_list(*text) : std::nullopt;
      if (!names) return usage_error("--models needs model names separated by commas");
      options.models = std::move(*names);
    } else if (arg == "--piece-size") {
      if (!number(options.piece_size)) return usage_error("--piece-size needs a number");
      // Remembers that the size was given, since its value cannot tell: an explicit 0 must stay 0
      // and not become 24.
      piece_size_given = true;
    } else if (arg == "--piece-delay-ms") {
      if (!number(options.piece_delay_ms)) return usage_error("--piece-delay-ms needs a number");
      piece_delay_given = true;
    } else if (arg == "--status") {
      // The order matters: status is compared only once number() has parsed it. 99 and 600 are
      // parsed but refused by the range.
      if (!number(options.status) || options.status < 100 || options.status > 599)
        return usage_error("--status needs an HTTP status from 100 to 599");
    } else if (arg == "--answer-file" || arg == "--record" || arg == "--port-file") {
      const auto text = value();
      if (!text) return usage_error(std::string(arg) + " needs a file name");
      if (arg == "--answer-file") {
        // Repeating --answer-file adds to the list in order, whereas a repeated --record or
        // --port-file replaces the earlier name.
        options.answer_files.emplace_back(*text);
      } else {
        (arg == "--record" ? options.record_file : options.port_file) = std::string(*text);
      }
    } else {
      return usage_error("unknown option: " + std::string(arg));
    }
  }
  // The demo flag serves this check alone; without answer files the demo answers anyway.
  if (demo && !options.answer_files.empty()) return usage_error("--demo and --answer-file exclude each other");
  // The outcome of conflict() depends on the protocol, which may be named after the options it
  // restricts.
  if (const auto what = conflict(options)) return usage_error(*what);
  if (options.answer_files.empty()) {
    // Demo answers stream in visibly, like a model's.
    if (!piece_size_given) options.piece_size = 24;
    // Each default fills in by itself: --piece-size 0 alone gives one piece but still sets a delay
    // of 30.
    if (!piece_delay_given) options.piece_delay_ms = 30;
  }
  return options;
}

}  // namespace oak::model_server

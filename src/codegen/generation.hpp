#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace oak {

// One earlier prompt of this project and the answer it got.
struct ChatTurn {
  std::string prompt;
  std::string answer;
};

// What one generation asks of the model server.
struct GenerationRequest {
  std::string prompt;
  // The program the request should change (protocols that carry context).
  std::optional<std::string> current_code;
  std::vector<ChatTurn> conversation;  // oldest first
  std::string model;
  std::string system_prompt;
  std::optional<double> temperature;
};

// Where the model server is and how to sign in to it.
struct ServerAccess {
  std::string base_url;
  std::string api_key;  // sent as a bearer token when not empty; never shown
};

// Why an answer was not taken whole.
struct GenerationFailure {
  enum class Kind {
    no_reply,       // no reply head: refused, unknown host, time-out, ...
    http_status,    // the server answered with an error status
    cut_off,        // the answer broke off before its end
    server_error,   // the server reported an error inside the stream
    too_large,      // the answer outgrew max_answer_bytes
    too_slow,       // the generation outlasted max_generation_seconds
    redirected,     // the server sent the client elsewhere (detail: where)
    stopped,        // the user (or closing the window) stopped it
    model_missing,  // no model chosen, or one the server does not have
  };
  Kind kind;
  std::string detail;
};

// None when the answer ended properly.
using GenerationResult = std::optional<GenerationFailure>;

// Where a backend delivers the answer while it streams in.
struct AnswerSink {
  // The server has started answering.
  std::function<void()> on_streaming;
  // More text of the answer (possibly empty); false stops the transfer
  // because the answer grew too large.
  std::function<bool(std::string_view)> on_text;
};

// The line the status shows for a failure.
std::string failure_status(const GenerationFailure& failure, std::size_t max_answer_bytes);

}  // namespace oak

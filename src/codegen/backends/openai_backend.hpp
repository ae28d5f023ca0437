#pragma once

#include <memory>
#include <optional>
#include <string>

#include "codegen/answer_stream.hpp"
#include "codegen/backends/chat_backend.hpp"
#include "codegen/model_backend.hpp"

namespace oak {

// OpenAI-compatible chat completions, as local servers offer them:
// POST /v1/chat/completions streamed as Server-Sent Events.
std::unique_ptr<ModelBackend> make_openai_backend(ServerAccess access);

// Reads the event stream: "data:" lines (one blank after the colon dropped,
// several joined by LF) make an event at the next blank line; each event is
// a JSON chunk whose choices[0].delta.content joins the answer, until the
// event "[DONE]". Comment lines (":") and other fields carry nothing.
// Only the choice with index 0 (or none) is read, whatever else a server
// interleaves; a finish_reason other than "stop" means it is not whole.
class OpenAiLineDecoder : public LineDecoder {
 public:
  GenerationResult line(std::string_view line, std::string& text) override;
  GenerationResult end(std::string& text) override;
  bool ended() const override { return done_; }
  std::size_t pending_bytes() const override { return data_.size(); }
  bool cr_ends_lines() const override { return true; }

 private:
  GenerationResult dispatch(std::string& text);

  std::string data_;
  JsonDepthScan depth_;
  bool has_data_ = false;
  bool done_ = false;
  // The first finish_reason other than "stop", as the server sent it.
  std::optional<std::string> stopped_early_;
};

}  // namespace oak

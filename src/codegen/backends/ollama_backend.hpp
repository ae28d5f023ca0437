#pragma once

#include <memory>
#include <optional>
#include <string>

#include "codegen/answer_stream.hpp"
#include "codegen/model_backend.hpp"

namespace oak {

// Ollama's own chat API: POST /api/chat streamed as one JSON object per line.
std::unique_ptr<ModelBackend> make_ollama_backend(ServerAccess access);

// Each line is a JSON object whose message.content joins the answer; the
// one with "done": true ends it, whole unless its done_reason is other than
// "stop"; one with "error" fails it.
class OllamaLineDecoder : public LineDecoder {
 public:
  GenerationResult line(std::string_view line, std::string& text) override;
  GenerationResult end(std::string& text) override;
  bool ended() const override { return done_; }

 private:
  bool done_ = false;
  // A done_reason other than "stop", as the server sent it.
  std::optional<std::string> stopped_early_;
};

}  // namespace oak

#pragma once

#include <memory>

#include "codegen/answer_stream.hpp"
#include "codegen/model_backend.hpp"

namespace oak {

// The two exchanges of OAKBENCH's own protocol: the prompt is posted to
// "/prompt", then "/prompt-stream" streams "data:" lines.
std::unique_ptr<ModelBackend> make_oakbench_backend(ServerAccess access);

// Reads the "data:" lines of the stream reply: the payload after the five
// characters "data:" joins the answer as it is, with nothing between
// payloads; the "__DOWNLOAD__" marker and every other line carry nothing.
class OakbenchLineDecoder : public LineDecoder {
 public:
  GenerationResult line(std::string_view line, std::string& text) override;
  GenerationResult end(std::string&) override { return std::nullopt; }
};

}  // namespace oak

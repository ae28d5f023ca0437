// The reply bodies of the three model-server protocols, read whole and cut
// into pieces wherever the input says: the answer and its outcome must not
// depend on where the network cut the body, the text must be UTF-8 and stay
// within the answer limit.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codegen/answer_stream.hpp"
#include "codegen/backends/oakbench_backend.hpp"
#include "codegen/backends/ollama_backend.hpp"
#include "codegen/backends/openai_backend.hpp"
#include "fuzz_check.hpp"
#include "util/text.hpp"

namespace {

std::unique_ptr<oak::LineDecoder> make_decoder(std::uint8_t which) {
  switch (which % 3) {
    case 0: return std::make_unique<oak::OakbenchLineDecoder>();
    case 1: return std::make_unique<oak::OpenAiLineDecoder>();
    default: return std::make_unique<oak::OllamaLineDecoder>();
  }
}

struct Outcome {
  std::string text;
  oak::GenerationResult result;
};

Outcome read(std::uint8_t which, std::size_t limit, std::string_view body, const std::vector<std::size_t>& cuts) {
  Outcome out;
  oak::AnswerSink sink;
  sink.on_streaming = [] {};
  sink.on_text = [&](std::string_view more) {
    out.text += more;
    return out.text.size() <= limit;
  };
  auto decoder = make_decoder(which);
  oak::AnswerReader reader(*decoder, sink, limit);
  std::size_t at = 0;
  bool going = true;
  for (std::size_t cut : cuts) {
    if (!going) break;
    going = reader.feed(body.substr(at, cut - at));
    at = cut;
  }
  if (going) going = reader.feed(body.substr(at));
  out.result = going ? reader.finish() : reader.failure();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint8_t which = data[0];
  // Small limits reach the too-large paths; large ones the ordinary answer.
  const std::size_t limit = data[1] < 128 ? 16 + data[1] : 1 << 20;
  const std::uint8_t stride = data[2];
  const std::string_view body(reinterpret_cast<const char*>(data + 3), size - 3);

  std::vector<std::size_t> cuts;
  if (stride != 0)
    for (std::size_t at = stride % 17 + 1; at < body.size(); at += stride % 17 + 1) cuts.push_back(at);

  const Outcome whole = read(which, limit, body, {});
  const Outcome pieces = read(which, limit, body, cuts);
  FUZZ_REQUIRE(whole.result.has_value() == pieces.result.has_value());
  if (whole.result) FUZZ_REQUIRE(whole.result->kind == pieces.result->kind);
  FUZZ_REQUIRE(whole.text == pieces.text);
  FUZZ_REQUIRE(oak::is_valid_utf8(whole.text));
  if (!whole.result) FUZZ_REQUIRE(whole.text.size() <= limit);
  return 0;
}

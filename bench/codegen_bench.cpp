// Taking in model answers far larger than a model's, and code extraction.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "codegen/answer_log.hpp"
#include "codegen/answer_stream.hpp"
#include "codegen/backends/oakbench_backend.hpp"
#include "codegen/backends/openai_backend.hpp"
#include "codegen/extract_code_block.hpp"
#include "support/heap_counter.hpp"

namespace {

constexpr std::size_t kPiece = 1024;

// An answer of `size` bytes of code lines, as `protocol` streams it, cut into
// 1 KiB pieces regardless of lines.
std::vector<std::string> body_pieces(std::size_t size, bool openai) {
  std::string body;
  std::size_t answer = 0;
  for (std::size_t line = 0; answer < size; ++line) {
    const std::string code = "    let value_" + std::to_string(line) + " = compute(\"é\");";
    answer += code.size();
    if (openai) {
      const nlohmann::json chunk = {{"choices", {{{"index", 0}, {"delta", {{"content", code + "\n"}}}}}}};
      body += "data: " + chunk.dump() + "\n\n";
      if (line % 16 == 15) body += ": keep-alive\n\n";
    } else {
      body += "data:" + code + "\r\r\n";
      if (line % 16 == 15) body += ": keep-alive\n";
    }
  }
  body += openai ? "data: [DONE]\n\n" : "data:__DOWNLOAD__\n";
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < body.size(); at += kPiece) pieces.push_back(body.substr(at, kPiece));
  return pieces;
}

// The request task's path from body pieces to the gathered answer and the
// output log, without the network.
template <class Decoder>
void take_in(benchmark::State& state, bool openai) {
  const auto size = static_cast<std::size_t>(state.range(0)) << 20;
  const std::vector<std::string> pieces = body_pieces(size, openai);
  std::size_t body_bytes = 0;
  for (const auto& piece : pieces) body_bytes += piece.size();
  const std::size_t before = heap_counter::start();
  for (auto _ : state) {
    oak::LogCell output;
    oak::AnswerLog log(output, nullptr);
    std::string answer;
    const oak::AnswerSink sink{.on_streaming = {}, .on_text = [&](std::string_view text) {
                                 answer.append(text);
                                 log.add(text);
                                 return true;
                               }};
    Decoder decoder;
    oak::AnswerReader reader(decoder, sink, 64u << 20);
    for (const std::string& piece : pieces) reader.feed(piece);
    if (reader.finish()) state.SkipWithError("the answer did not end properly");
    benchmark::DoNotOptimize(answer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body_bytes));
  // The answer is held twice, gathered and in the log.
  state.counters["peak_heap_MiB"] = heap_counter::peak_mib_since(before);
}

void BM_TakeInOakbenchAnswer(benchmark::State& state) { take_in<oak::OakbenchLineDecoder>(state, false); }
void BM_TakeInOpenAiAnswer(benchmark::State& state) { take_in<oak::OpenAiLineDecoder>(state, true); }
// MiB of answer: 1 then 8, to show the cost grows in proportion.
BENCHMARK(BM_TakeInOakbenchAnswer)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TakeInOpenAiAnswer)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

// What a hostile server can make the reader hold, against the answer's cap:
// an event whose 64 KiB data lines never meet a blank line, or one line of
// 8 MiB of "[". Each must stop at the cap, holding at most about twice it.
constexpr std::size_t kCap = 8u << 20;

void hold_at_most(benchmark::State& state, const std::vector<std::string>& pieces) {
  const std::size_t before = heap_counter::start();
  for (auto _ : state) {
    std::string answer;
    const oak::AnswerSink sink{.on_streaming = {}, .on_text = [&](std::string_view text) {
                                 if (answer.size() + text.size() > kCap) return false;
                                 answer.append(text);
                                 return true;
                               }};
    oak::OpenAiLineDecoder decoder;
    oak::AnswerReader reader(decoder, sink, kCap);
    bool going = true;
    for (const std::string& piece : pieces)
      if (!(going = reader.feed(piece))) break;
    if (!(going ? reader.finish() : reader.failure())) state.SkipWithError("a hostile body was taken as an answer");
  }
  state.counters["peak_heap_MiB"] = heap_counter::peak_mib_since(before);
  state.counters["peak_per_cap"] = static_cast<double>(heap_counter::peak_bytes.load() - before) / kCap;
}

void BM_EndlessEvent(benchmark::State& state) {
  // Far more than the cap, as 16 KiB pieces of whole 64 KiB lines.
  std::string line = "data: " + std::string(64 * 1024, 'x') + "\n";
  std::vector<std::string> pieces;
  for (std::size_t sent = 0; sent < 2 * kCap; sent += line.size())
    for (std::size_t at = 0; at < line.size(); at += 16 * 1024) pieces.push_back(line.substr(at, 16 * 1024));
  hold_at_most(state, pieces);
}
BENCHMARK(BM_EndlessEvent)->Unit(benchmark::kMillisecond);

void BM_NestedLine(benchmark::State& state) {
  const std::string body = "data: " + std::string(kCap - 64, '[') + "\n\n";
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < body.size(); at += 16 * 1024) pieces.push_back(body.substr(at, 16 * 1024));
  hold_at_most(state, pieces);
}
BENCHMARK(BM_NestedLine)->Unit(benchmark::kMillisecond);

// Prose, a plain block, then the Rust block near the end: both searches run
// over nearly the whole text.
std::string answer_of_50_kib() {
  std::string answer;
  while (answer.size() < 25 * 1024) answer += "Some words about the program, with a `tick` or two.\n";
  answer += "```\nplain block\n```\n";
  while (answer.size() < 49 * 1024) answer += "More prose\u00A0that explains\u3000the code below.\n";
  answer += "```rust\nfn main() {\n    loop {}\n}\n```\nThat is all.\n";
  return answer;
}

void BM_ExtractFrom50KiBAnswer(benchmark::State& state) {
  const std::string answer = answer_of_50_kib();
  for (auto _ : state) benchmark::DoNotOptimize(oak::extract_code_block(answer));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
}
BENCHMARK(BM_ExtractFrom50KiBAnswer);

}  // namespace

BENCHMARK_MAIN();

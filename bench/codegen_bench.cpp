// Stream reading and code extraction on answers far larger than a model's.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "codegen/extract_code_block.hpp"
#include "codegen/stream_reader.hpp"

namespace {

// A stream body of `size` bytes: data lines of code with a comment line now
// and then, cut into pieces of `piece_size` bytes regardless of lines.
std::vector<std::string> stream_pieces(std::size_t size, std::size_t piece_size) {
  std::string body;
  for (std::size_t line = 0; body.size() < size; ++line) {
    body += line % 16 == 15 ? ": keep-alive\n" : "data:    let value_" + std::to_string(line) + " = compute(\"é\");\r\n";
  }
  body.resize(size);
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < body.size(); at += piece_size) pieces.push_back(body.substr(at, piece_size));
  return pieces;
}

void BM_ReadStream1MiBIn1KiBPieces(benchmark::State& state) {
  const std::vector<std::string> pieces = stream_pieces(1 << 20, 1 << 10);
  for (auto _ : state) {
    std::string gathered;
    for (const std::string& piece : pieces) oak::read_stream_piece(piece, gathered);
    benchmark::DoNotOptimize(gathered.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (1 << 20));
}
BENCHMARK(BM_ReadStream1MiBIn1KiBPieces);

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

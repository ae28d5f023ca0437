// Reading reply bodies of every protocol, however the network cuts them.
#include "codegen/answer_stream.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <vector>

#include "codegen/backends/chat_backend.hpp"
#include "codegen/backends/oakbench_backend.hpp"
#include "codegen/backends/ollama_backend.hpp"
#include "codegen/backends/openai_backend.hpp"

namespace oak {
namespace {

using Kind = GenerationFailure::Kind;
// U+FFFD in UTF-8, the character expected in place of a byte that is not valid UTF-8.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// What one reading gave. The failure is empty when the answer is whole, and text that arrived
// before a failure stays in place, so tests can check both.
struct Outcome {
  std::string text;
  GenerationResult failure;
};

// Runs `pieces` through a fresh decoder made by `make` as the request task does.
Outcome read_pieces(const std::function<std::unique_ptr<LineDecoder>()>& make, const std::vector<std::string>& pieces,
                    std::size_t max_answer_bytes = 1 << 20) {
  Outcome out;
  // Returning false refuses the text. The check comes before the append, so the gathered text
  // never exceeds the limit, and a piece that would pass it is dropped whole rather than cut.
  const AnswerSink sink{.on_streaming = {}, .on_text = [&](std::string_view text) {
                          if (out.text.size() + text.size() > max_answer_bytes) return false;
                          out.text.append(text);
                          return true;
                        }};
  const std::unique_ptr<LineDecoder> decoder = make();
  AnswerReader reader(*decoder, sink, max_answer_bytes);
  // A false from feed ends the reading, and the remaining pieces are not offered.
  for (const std::string& piece : pieces)
    if (!reader.feed(piece)) break;
  // finish() is called only when feeding left no failure, so an earlier and more exact reason is
  // not replaced. It is needed for what shows at the end of the body alone, such as a last line
  // without a line feed or a missing "data: [DONE]".
  out.failure = reader.failure() ? reader.failure() : reader.finish();
  return out;
}

std::unique_ptr<LineDecoder> oakbench() { return std::make_unique<OakbenchLineDecoder>(); }
std::unique_ptr<LineDecoder> openai() { return std::make_unique<OpenAiLineDecoder>(); }
std::unique_ptr<LineDecoder> ollama() { return std::make_unique<OllamaLineDecoder>(); }

struct Protocol {
  std::string name;
  std::function<std::unique_ptr<LineDecoder>()> make;
  std::string body;  // a whole, well-ended body
  std::string text;  // the answer it carries
};

// Multi-byte characters, CR LF line ends, comments, blank lines and escaped
// line feeds: everything a cut can land inside.
std::vector<Protocol> protocols() {
  // In the oakbench body one CR goes with the LF as the line end and any CR before it belongs to
  // the payload. So "data:}\r\r\n" gives "}\r", the empty "data:" adds nothing, and the
  // __DOWNLOAD__ marker is not part of the text. Payloads are joined without a line feed between
  // them, which is why the expected answer is a single run.
  return {
      {"oakbench", oakbench,
       "data:fn main() {\r\ndata:    let s = \"é→日本🦀\";\r\r\n: keep-alive\n\ndata:}\r\r\ndata:\ndata:__DOWNLOAD__\n",
       "fn main() {    let s = \"é→日本🦀\";\r}\r"},
      {"openai", openai,
       ": ping\n\ndata: {\"choices\":[{\"delta\":{\"role\":\"assistant\",\"content\":\"\"}}]}\r\n\r\n"
       "data: {\"choices\":[{\"delta\":{\"content\":\"fn main() {\\n    let s = \\\"é→日本🦀\\\";\\n\"}}]}\n\n"
       "data: {\"choices\":[{\"delta\":{\"content\":\"}\\n\"},\"finish_reason\":null}]}\n\n"
       "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}]}\n\ndata: [DONE]\n\n",
       "fn main() {\n    let s = \"é→日本🦀\";\n}\n"},
      // CR alone ends SSE lines too; a CR LF cut between pieces is one end.
      {"openai_cr", openai,
       ": ping\r\rdata: {\"choices\":[{\"delta\":{\"content\":\"fn main() {\\n\"}}]}\r\r"
       "data: {\"choices\":[{\"delta\":\rdata: {\"content\":\"é→日本🦀\\n}\"}}]}\r\n\r\n"
       "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}]}\r\rdata: [DONE]\r",
       "fn main() {\né→日本🦀\n}"},
      {"ollama", ollama,
       "{\"message\":{\"role\":\"assistant\",\"content\":\"fn main() {\\n    let s = \\\"é→日本🦀\\\";\"},\"done\":false}\n\n"
       "{\"message\":{\"content\":\"\\n}\\n\"},\"done\":false}\r\n"
       "{\"message\":{\"content\":\"\"},\"done\":true,\"done_reason\":\"stop\"}\n",
       "fn main() {\n    let s = \"é→日本🦀\";\n}\n"},
  };
}

class EveryCut : public ::testing::TestWithParam<Protocol> {};

// Reads the body in one piece first, so that a wrong expectation or a broken decoder shows up
// before any cut is blamed. After that it tries each pair of cuts, then random small pieces.
TEST_P(EveryCut, GivesTheSameAnswerAsTheWholeBody) {
  const Protocol& p = GetParam();
  const Outcome whole = read_pieces(p.make, {p.body});
  ASSERT_FALSE(whole.failure) << whole.failure->detail;
  ASSERT_EQ(whole.text, p.text);

  const std::string& body = p.body;
  for (std::size_t i = 0; i <= body.size(); ++i) {
    // Starting at j = i makes the middle piece empty, and the ends of both ranges make the first
    // or last piece empty, so single cuts and no cut are covered too. A body of 2 bytes gives 6
    // pairs. The number of pairs grows with the square of the length, so keep the bodies short.
    for (std::size_t j = i; j <= body.size(); ++j) {
      const Outcome cut = read_pieces(p.make, {body.substr(0, i), body.substr(i, j - i), body.substr(j)});
      ASSERT_FALSE(cut.failure) << "cut at " << i << " and " << j;
      ASSERT_EQ(cut.text, p.text) << "cut at " << i << " and " << j;
    }
  }

  // The fixed seed makes the generator give the same numbers on each run, so a failing round can
  // be repeated.
  std::mt19937 random(12345);
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < body.size();) {
      // A size of 0 gives an empty piece and leaves the position where it was, which the reader
      // must bear as well. Near the end substr shortens the piece: with 10 bytes, position 8 and
      // size 9, it holds 2 bytes and the position becomes 17, which ends the loop.
      const std::size_t size = std::uniform_int_distribution<std::size_t>(0, 9)(random);
      pieces.push_back(body.substr(at, size));
      at += size;
    }
    const Outcome cut = read_pieces(p.make, pieces);
    ASSERT_FALSE(cut.failure) << "round " << round;
    ASSERT_EQ(cut.text, p.text) << "round " << round;
  }
}

// GoogleTest allows only letters, digits and underscores in these names and wants them unique,
// which is why the third body is called openai_cr.
INSTANTIATE_TEST_SUITE_P(Protocols, EveryCut, ::testing::ValuesIn(protocols()),
                         [](const auto& info) { return info.param.name; });

// One body and what must come of it. Rows that leave out the last two fields expect a whole
// answer.
struct Case {
  std::string name;
  std::function<std::unique_ptr<LineDecoder>()> make;
  std::string body;
  std::string text;
  std::optional<Kind> failure;
  std::string detail;  // checked when not empty
};

class Decoding : public ::testing::TestWithParam<Case> {};

// The text is compared in failing cases too: what came before an error or a cut must still have
// been handed on. The presence of a failure is asserted before anything looks inside it.
TEST_P(Decoding, GathersTheAnswerOrSaysWhyNot) {
  const Case& c = GetParam();
  const Outcome out = read_pieces(c.make, {c.body});
  EXPECT_EQ(out.text, c.text);
  ASSERT_EQ(out.failure.has_value(), c.failure.has_value()) << (out.failure ? out.failure->detail : "");
  if (!c.failure) return;
  EXPECT_EQ(out.failure->kind, *c.failure);
  if (!c.detail.empty()) EXPECT_EQ(out.failure->detail, c.detail);
}

// The content is pasted into the JSON unescaped, so the caller must pass text that is already
// valid inside a JSON string. There is no finish_reason here; choice() below is for cases that
// need one.
std::string chunk(std::string_view content) {
  return "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"" + std::string(content) + "\"}}]}\n\n";
}

// A chunk of one choice: its index (none: no index field), content and
// finish_reason (JSON, "null" or a quoted reason).
std::string choice(std::optional<int> index, std::string_view content, std::string_view reason = "null") {
  const std::string at = index ? "\"index\":" + std::to_string(*index) + "," : "";
  return "data: {\"choices\":[{" + at + "\"delta\":{\"content\":\"" + std::string(content) +
         "\"},\"finish_reason\":" + std::string(reason) + "}]}\n\n";
}

// `depth` arrays, one inside the other.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The protocols differ in what a missing end means: an oakbench body without its marker is still
// whole, while OpenAI and Ollama bodies without their end are cut off. In the interleaved case the
// pieces of index 0 and the one without an index join to "fn main()", and the "length" of index 1
// must not make that answer a cut one.
INSTANTIATE_TEST_SUITE_P(
    Cases, Decoding,
    ::testing::Values(
        // The default protocol: payloads joined as they are.
        Case{"oakbench_blank_after_colon_is_payload", oakbench, "data: x\n", " x"},
        Case{"oakbench_field_name_variants_ignored", oakbench, " data:x\nDATA:y\nData:z\ndata:\n", ""},
        Case{"oakbench_marker_with_trailing_blank", oakbench, "data:__DOWNLOAD__ \n", "__DOWNLOAD__ "},
        Case{"oakbench_inner_and_doubled_cr_kept", oakbench, "data:a\rb\ndata:x\r\r\n", "a\rbx\r"},
        Case{"oakbench_last_line_without_lf", oakbench, "data:a\ndata:end\r", "aend\r"},
        Case{"oakbench_invalid_bytes", oakbench, "data:a\xFF" "b\n", "a" + std::string(kReplacement) + "b"},
        Case{"oakbench_no_marker_is_still_whole", oakbench, "data:x\n", "x"},
        // OpenAI-style events.
        Case{"openai_multi_line_data_joined_by_lf", openai,
             "data: {\"choices\":[{\"delta\":\ndata: {\"content\":\"a\"}}]}\n\ndata: [DONE]\n\n", "a"},
        Case{"openai_other_fields_ignored", openai, "event: x\nid: 3\nretry: 10\n" + chunk("b") + "data: [DONE]\n\n",
             "b"},
        Case{"openai_done_without_blank_line", openai, chunk("c") + "data: [DONE]", "c"},
        Case{"openai_nothing_after_done", openai, chunk("d") + "data: [DONE]\n\n" + chunk("e"), "d"},
        Case{"openai_done_missing", openai, chunk("f"), "f", Kind::cut_off,
             "the stream ended without \"data: [DONE]\""},
        Case{"openai_length", openai,
             chunk("g") + "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"length\"}]}\n\ndata: [DONE]\n\n", "g",
             Kind::cut_off, "the model hit its length limit"},
        Case{"openai_error_event", openai,
             chunk("h") + "data: {\"error\":{\"message\":\"out of memory\",\"type\":\"server_error\"}}\n\n", "h",
             Kind::server_error, "out of memory"},
        Case{"openai_event_not_json", openai, "data: {oops\n\n", "", Kind::server_error, "an event was not JSON"},
        // Ollama's lines.
        Case{"ollama_done_missing", ollama, "{\"message\":{\"content\":\"i\"},\"done\":false}\n", "i", Kind::cut_off,
             "the stream ended without its \"done\" line"},
        Case{"ollama_length", ollama, "{\"message\":{\"content\":\"j\"},\"done\":true,\"done_reason\":\"length\"}\n",
             "j", Kind::cut_off, "the model hit its length limit"},
        Case{"ollama_error_line", ollama, "{\"error\":\"model crashed\"}\n", "", Kind::server_error, "model crashed"},
        Case{"ollama_line_not_json", ollama, "<html>\n", "", Kind::server_error, "a line was not JSON"},
        // Any end but "stop" leaves the answer unwhole; null on the way is normal.
        Case{"openai_content_filter", openai,
             choice(0, "fn main() {", "null") + choice(0, "", "\"content_filter\"") + "data: [DONE]\n\n",
             "fn main() {", Kind::cut_off, "the model stopped with finish_reason \"content_filter\""},
        Case{"openai_stop_after_nulls", openai,
             choice(0, "a") + choice(0, "b") + choice(0, "", "\"stop\"") + "data: [DONE]\n\n", "ab"},
        // A server that ignores n=1: only the first choice counts.
        Case{"openai_interleaved_choices", openai,
             choice(0, "fn ") + choice(1, "xx") + choice(std::nullopt, "main") + choice(1, "", "\"length\"") +
                 choice(0, "()", "\"stop\"") + "data: [DONE]\n\n",
             "fn main()"},
        Case{"openai_second_choice_in_one_chunk", openai,
             "data: {\"choices\":[{\"index\":1,\"delta\":{\"content\":\"no\"}},"
             "{\"index\":0,\"delta\":{\"content\":\"yes\"}}]}\n\ndata: [DONE]\n\n",
             "yes"},
        Case{"ollama_done_reason_unload", ollama,
             "{\"message\":{\"content\":\"k\"},\"done\":true,\"done_reason\":\"unload\"}\n", "k", Kind::cut_off,
             "the model stopped with done_reason \"unload\""},
        Case{"ollama_done_without_reason", ollama, "{\"message\":{\"content\":\"l\"},\"done\":true}\n", "l"},
        // Nesting costs the parser far more than its bytes: refused unparsed.
        Case{"openai_nested_too_deep", openai, "data: " + nested(65) + "\n\n", "", Kind::server_error,
             "an event was nested deeper than 64 levels"},
        Case{"openai_nested_in_a_string_is_text", openai, chunk(std::string(100, '[')) + "data: [DONE]\n\n",
             std::string(100, '[')},
        Case{"openai_nested_64_levels", openai,
             "data: {\"x\":" + nested(63) + ",\"choices\":[{\"delta\":{\"content\":\"m\"}}]}\n\ndata: [DONE]\n\n",
             "m"},
        Case{"ollama_nested_too_deep", ollama, "{\"x\":" + nested(64) + "}\n", "", Kind::server_error,
             "a line was nested deeper than 64 levels"}),
    [](const auto& info) { return info.param.name; });

// The payloads add up to 1000 bytes against a limit of 95. Nine of them make 90 and the tenth
// would make 100, so the reading has to end early with too_large, not with a shortened answer that
// passes for whole.
TEST(AnswerReader, StopsAnAnswerLargerThanItsLimit) {
  std::string body;
  for (int i = 0; i < 100; ++i) body += "data:0123456789\n";
  const Outcome out = read_pieces(oakbench, {body}, 95);
  ASSERT_TRUE(out.failure);
  EXPECT_EQ(out.failure->kind, Kind::too_large);
  EXPECT_LE(out.text.size(), 95u);
}

TEST(AnswerReader, StopsALineThatNeverEnds) {
  // Nothing joins the answer, yet memory must stay bounded.
  const std::string piece(64 * 1024, 'x');
  // 2.5 MiB without a single line feed, against a limit of 1024. The sink gets no text and so
  // cannot refuse any; the stop has to come from a bound on the bytes held for the unfinished
  // line.
  std::vector<std::string> pieces(40, piece);
  const Outcome out = read_pieces(oakbench, pieces, 1024);
  ASSERT_TRUE(out.failure);
  EXPECT_EQ(out.failure->kind, Kind::too_large);
}

TEST(AnswerReader, StopsAnEventThatNeverEnds) {
  // Whole lines, but no blank line ever ends the event.
  const std::string line = "data: " + std::string(64 * 1024, 'x') + "\n";
  // Each piece completes its line, so what piles up is the data of one event, which is held until
  // a blank line allows it to be parsed.
  std::vector<std::string> pieces(40, line);
  const Outcome out = read_pieces(openai, pieces, 1024);
  ASSERT_TRUE(out.failure);
  EXPECT_EQ(out.failure->kind, Kind::too_large);
}

// Found by fuzzing: the parser takes a raw NUL for the end of the text, so
// "8" and whatever followed it passed for the number 8.
TEST(ServerJson, ARawNulIsNotJson) {
  using namespace std::string_view_literals;
  EXPECT_FALSE(parse_server_json("8\0{\"x\":[[1]]}"sv).ok());
  EXPECT_FALSE(parse_server_json("{\"x\":\"a\0b\"}"sv).ok());
  EXPECT_TRUE(parse_server_json(R"({"x":"a\u0000b"})").ok());
}

}  // namespace
}  // namespace oak

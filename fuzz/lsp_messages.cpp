// A language server's output stream: cut into pieces anywhere, it must give
// the same messages and complaints as whole, never throw, and each body the
// decoder accepts must survive being framed again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "lsp/framing.hpp"
#include "lsp/message.hpp"

namespace {

struct Read {
  std::vector<std::string> messages;
  std::size_t problems = 0;
};

Read read(std::string_view stream, std::size_t step) {
  Read out;
  oak::lsp::FrameReader reader([&](std::string&& body) { out.messages.push_back(std::move(body)); },
                               [&](std::string&&) { ++out.problems; });
  for (std::size_t at = 0; at < stream.size(); at += step) reader.feed(stream.substr(at, step));
  // Whatever is held is either a header being read or a body inside the limit.
  FUZZ_REQUIRE(reader.pending() <= oak::lsp::kMaxMessageBytes + 64 * 1024 + 4);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t step = 1 + data[0] % 13;
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Read whole = read(stream, stream.size() + 1);
  const Read pieces = read(stream, step);
  FUZZ_REQUIRE(whole.messages == pieces.messages);
  FUZZ_REQUIRE(whole.problems == pieces.problems);
  std::string again;
  for (const std::string& body : whole.messages) {
    const auto message = oak::lsp::decode_message(body);
    if (message) FUZZ_REQUIRE(!message->method.empty() || message->kind == oak::lsp::Message::Kind::response);
    again += oak::lsp::frame(body);
  }
  const Read reframed = read(again, step);
  FUZZ_REQUIRE(reframed.messages == whole.messages);
  FUZZ_REQUIRE(reframed.problems == 0);
  return 0;
}

/*
 * Speaks a protocol of two exchanges: a POST hands over the prompt, then a GET streams the answer,
 * which the line decoder turns into text. Each reply passes the same checks in the same order: no
 * reply, a redirect, a status of 400 or more. Of the request only the prompt is sent, so its
 * model, temperature and earlier turns have no effect here.
 */
#include "codegen/backends/oakbench_backend.hpp"

#include "codegen/prompt_body.hpp"

namespace oak {
namespace {

constexpr std::string_view kDataField = "data:";
constexpr std::string_view kDownloadMarker = "__DOWNLOAD__";

class OakbenchBackend : public ModelBackend {
 public:
  explicit OakbenchBackend(ServerAccess access) : access_(std::move(access)) {}

  bool takes_context() const override { return false; }

  GenerationResult generate(HttpSession& http, const GenerationRequest& request, const AnswerSink& sink,
                            std::size_t max_answer_bytes) const override {
    // The prompt reply is left unread, its connection open, until the task
    // ends: a server may stop generating when it goes.
    const auto posted = http.open({.method = "POST",
                                   .url = access_.base_url + "/prompt",
                                   .headers = {"Content-Type: application/json"},
                                   .body = prompt_body(request.prompt)});
    if (!posted) return request_failure(posted.error());
    if (is_redirect(*posted)) return redirect_failure(*posted);
    if (posted->status >= 400) return status_failure(http, *posted, nullptr);
    // Told once the prompt is accepted and before the GET goes out, so a failure may still follow
    // it.
    if (sink.on_streaming) sink.on_streaming();

    const auto stream = http.open({.method = "GET", .url = access_.base_url + "/prompt-stream"});
    if (!stream) return request_failure(stream.error());
    if (is_redirect(*stream)) return redirect_failure(*stream);
    if (stream->status >= 400) return status_failure(http, *stream, nullptr);
    OakbenchLineDecoder decoder;
    return stream_answer(http, *stream, decoder, sink, max_answer_bytes);
  }

  Result<std::vector<std::string>> list_models(HttpSession&) const override {
    return std::vector<std::string>{};  // the protocol has no models to choose from
  }

 private:
  ServerAccess access_;
};

}  // namespace

// Needs no state between lines: "data:fn" adds "fn" and "data: x" adds " x", blank included. The
// marker is dropped only as a whole payload; inside a longer one it stays in the answer.
GenerationResult OakbenchLineDecoder::line(std::string_view line, std::string& text) {
  if (!line.starts_with(kDataField)) return std::nullopt;
  const std::string_view payload = line.substr(kDataField.size());
  if (payload != kDownloadMarker) text.append(payload);
  return std::nullopt;
}

std::unique_ptr<ModelBackend> make_oakbench_backend(ServerAccess access) {
  return std::make_unique<OakbenchBackend>(std::move(access));
}

}  // namespace oak

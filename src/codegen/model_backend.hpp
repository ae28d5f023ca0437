#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codegen/generation.hpp"
#include "codegen/http_session.hpp"
#include "settings/settings.hpp"
#include "util/result.hpp"

namespace oak {

// The model-server protocols OAKBENCH speaks.
enum class ModelProtocol { oakbench, openai, ollama };

std::optional<ModelProtocol> parse_model_protocol(std::string_view name);

// One protocol's side of a generation: what it sends and how it reads the
// answer. One backend per file under codegen/backends/.
class ModelBackend {
 public:
  virtual ~ModelBackend() = default;

  // Whether requests carry the current program and the conversation.
  virtual bool takes_context() const = 0;

  // Sends `request` and streams the answer into `sink`; none when the
  // answer ended properly.
  virtual GenerationResult generate(HttpSession& http, const GenerationRequest& request, const AnswerSink& sink,
                                    std::size_t max_answer_bytes) const = 0;

  // The models the server offers, as it names them.
  virtual Result<std::vector<std::string>> list_models(HttpSession& http) const = 0;
};

std::unique_ptr<ModelBackend> make_model_backend(ModelProtocol protocol, ServerAccess access);

// The protocol the settings name (the default one for a name they reject).
ModelProtocol protocol_of(const Settings& settings);

// The server's base URL and key from the settings. "http://host:8080/" and,
// for the chat API, "http://host:8080/v1" name the same server as
// "http://host:8080": the protocol's paths are added to the bare base.
ServerAccess server_access(const Settings& settings);

}  // namespace oak

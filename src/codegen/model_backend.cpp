/*
 * Turns the settings' protocol name, URL and key into the backend that talks to the model server.
 */
#include "codegen/model_backend.hpp"

#include "codegen/backends/oakbench_backend.hpp"
#include "codegen/backends/ollama_backend.hpp"
#include "codegen/backends/openai_backend.hpp"

namespace oak {

std::optional<ModelProtocol> parse_model_protocol(std::string_view name) {
  if (name == "oakbench") return ModelProtocol::oakbench;
  if (name == "openai") return ModelProtocol::openai;
  if (name == "ollama") return ModelProtocol::ollama;
  return std::nullopt;
}

ModelProtocol protocol_of(const Settings& settings) {
  return parse_model_protocol(settings.model_server_protocol).value_or(ModelProtocol::oakbench);
}

ServerAccess server_access(const Settings& settings) {
  std::string url = settings.model_server_url;
  while (url.ends_with('/')) url.pop_back();
  if (protocol_of(settings) == ModelProtocol::openai && url.ends_with("/v1")) url.resize(url.size() - 3);
  return {std::move(url), settings.api_key};
}

// oakbench leaves the switch for the final return, which also serves a value outside the
// enumeration. With no default label, compilers can warn about an enumerator that is not handled.
std::unique_ptr<ModelBackend> make_model_backend(ModelProtocol protocol, ServerAccess access) {
  switch (protocol) {
    case ModelProtocol::openai: return make_openai_backend(std::move(access));
    case ModelProtocol::ollama: return make_ollama_backend(std::move(access));
    case ModelProtocol::oakbench: break;
  }
  return make_oakbench_backend(std::move(access));
}

}  // namespace oak

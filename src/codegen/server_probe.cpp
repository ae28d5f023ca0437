/*
 * Finds out which model protocol a server speaks by sending one small request per protocol and
 * judging the replies. probe_server collects a finding for each protocol in a ServerProbe, whose
 * methods then derive the headline, the suggested protocol and the raw reply without further
 * traffic. A finding separates two questions: whether a reply arrived at all, and whether it fits
 * the protocol. The requests share one session, and with it that session's deadline.
 */
#include "codegen/server_probe.hpp"

#include <nlohmann/json.hpp>

#include "util/text.hpp"

namespace oak {
namespace {

// Enough of a refusal to see what the server is; listings are small.
constexpr std::size_t kShownBody = 600;
// read_body_text cuts silently at this size, and a listing cut in the middle of its JSON no longer
// parses, so it counts as no model list.
constexpr std::size_t kMaxListing = 4 * 1024 * 1024;

std::string base_of(std::string_view url) {
  std::string base(url);
  while (base.ends_with('/')) base.pop_back();
  if (base.ends_with("/v1")) base.resize(base.size() - 3);
  return base;
}

// `is_listing` tells an empty list from a reply of another shape: {"data":[]} is an OpenAI listing
// with no models, while {"error":"x"} is none. Entries without a string name are skipped and do
// not spoil the rest.
std::vector<std::string> listed_names(ModelProtocol protocol, const nlohmann::json& listing, bool& is_listing) {
  std::vector<std::string> names;
  const char* list_key = protocol == ModelProtocol::openai ? "data" : "models";
  const char* name_key = protocol == ModelProtocol::openai ? "id" : "name";
  const auto list = listing.is_object() ? listing.find(list_key) : listing.end();
  is_listing = listing.is_object() && list != listing.end() && list->is_array();
  if (!is_listing) return names;
  for (const auto& model : *list)
    if (model.is_object() && model.contains(name_key) && (*model.find(name_key)).is_string())
      names.push_back((*model.find(name_key)).get<std::string>());
  return names;
}

ProtocolFinding ask(HttpSession& http, const std::string& base, ModelProtocol protocol, const std::string& api_key) {
  ProtocolFinding f;
  f.protocol = protocol;
  HttpRequest request;
  if (protocol == ModelProtocol::oakbench) {
    f.path = "/prompt";
    request.method = "POST";
    request.headers = {"Content-Type: application/json"};
    request.body = "{}";
  } else {
    f.path = protocol == ModelProtocol::openai ? "/v1/models" : "/api/tags";
  }
  // The key accompanies the two listing requests; the /prompt request goes without it.
  if (!api_key.empty() && protocol != ModelProtocol::oakbench) request.headers.push_back("Authorization: Bearer " + api_key);
  request.url = base + f.path;
  const auto reply = http.open(request);
  if (!reply) {
    f.why = reply.error().message;
    f.failure = reply.error().code;
    return f;
  }
  // Any status counts as an answer, even 500: reachable() asks whether a server is there, not
  // whether it was pleased.
  f.answered = true;
  f.status = reply->status;
  const auto body = http.read_body_text(*reply, protocol == ModelProtocol::oakbench ? kShownBody : kMaxListing);
  // A body that could not be read becomes empty text. For /prompt the status alone decides; a
  // listing then fails to parse.
  const std::string text = body ? *body : std::string();
  // Here 200, 400 and 422 count as speaking the protocol, while 302, 404 and 500 do not.
  if (protocol == ModelProtocol::oakbench) {
    // A server with the endpoint turns the empty object down as a request,
    // not as a path it does not know.
    f.speaks = f.status < 300 || (f.status >= 400 && f.status < 500 && f.status != 404 && f.status != 405 &&
                                   f.status != 401 && f.status != 403);
  } else if (f.status == 200) {
    // With exceptions off, malformed text gives a discarded value, which is not an object and so
    // ends up as no listing.
    const auto listing = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    bool is_listing = false;
    f.models = listed_names(protocol, listing, is_listing);
    f.speaks = is_listing;
    if (!is_listing) f.why = "the reply is not a model list";
  }
  // The cut may fall inside a multi-byte character, so the text is made valid UTF-8 after it, not
  // before.
  if (!f.speaks) f.body = utf8_lossy(std::string_view(text).substr(0, kShownBody));
  return f;
}

std::string count_of_models(std::size_t n) {
  if (n == 0) return "no models";
  return std::to_string(n) + (n == 1 ? " model" : " models");
}

// "answered 404 to /prompt" or "gave no answer to /prompt (…)"
std::string what_happened(const ProtocolFinding& f) {
  if (!f.answered) return "gave no answer to " + f.path + " (" + f.why + ")";
  std::string text = "answered " + std::to_string(f.status) + " to " + f.path;
  if (!f.why.empty()) text += ", but " + f.why;
  return text;
}

}  // namespace

std::string_view protocol_name(ModelProtocol protocol) {
  switch (protocol) {
    case ModelProtocol::openai: return "openai";
    case ModelProtocol::ollama: return "ollama";
    case ModelProtocol::oakbench: break;
  }
  return "oakbench";
}

// Does not check `speaks` itself; headline() calls it once that is known to be true.
std::string server_description(const ProtocolFinding& f) {
  switch (f.protocol) {
    case ModelProtocol::openai: return "llama.cpp-compatible server, " + count_of_models(f.models.size());
    case ModelProtocol::ollama: return "Ollama server, " + count_of_models(f.models.size());
    case ModelProtocol::oakbench: break;
  }
  return "oakbench-protocol server";
}

// The pointer leads into `findings` and is good until that vector changes; null means the protocol
// has no finding.
const ProtocolFinding* ServerProbe::finding(ModelProtocol protocol) const {
  for (const auto& f : findings)
    if (f.protocol == protocol) return &f;
  return nullptr;
}

bool ServerProbe::reachable() const {
  for (const auto& f : findings)
    if (f.answered) return true;
  return false;
}

std::optional<ModelProtocol> ServerProbe::suggestion() const {
  // A working choice is left alone: with openai set, an Ollama server that lists its models at
  // /v1/models brings no suggestion. With oakbench set and refused, the same server brings ollama.
  if (const auto* now = finding(current); now && now->speaks) return std::nullopt;
  // Ollama also serves /v1/models; its own API is the closer fit.
  for (const ModelProtocol p : {ModelProtocol::ollama, ModelProtocol::openai, ModelProtocol::oakbench})
    if (const auto* f = finding(p); f && f->speaks) return p;
  return std::nullopt;
}

std::string ServerProbe::headline() const {
  if (!reachable()) {
    // When nothing answered, the first request's error stands for all of them.
    const std::string why = findings.empty() ? std::string("nothing was asked") : findings.front().why;
    return "❌ No server answers at " + url + ": " + why;
  }
  const ProtocolFinding* now = finding(current);
  if (now && now->speaks) return "✅ " + server_description(*now);
  const std::string name(protocol_name(current));
  std::string text = "❌ The server " + (now ? what_happened(*now) : std::string("was not asked")) +
                     ": it does not speak the " + name + " protocol";
  // A 404 from an Ollama server thus reads "answered 404 to /prompt: it does not speak the
  // oakbench protocol — try ollama". The hint about the key is reached when no other protocol fits
  // either.
  if (const auto other = suggestion()) return text + " — try " + std::string(protocol_name(*other));
  if (now && (now->status == 401 || now->status == 403))
    return text + " without an API key it accepts (OAKBENCH_API_KEY)";
  return text + ", nor any other OAKBENCH knows";
}

std::string ServerProbe::raw_reply() const {
  const ProtocolFinding* now = finding(current);
  return now && !now->speaks ? now->body : std::string();
}

ServerProbe probe_server(HttpSession& http, std::string_view url, ModelProtocol current, const std::string& api_key) {
  ServerProbe probe;
  probe.url = std::string(url);
  probe.current = current;
  const std::string base = base_of(url);
  for (const ModelProtocol p : {ModelProtocol::oakbench, ModelProtocol::openai, ModelProtocol::ollama}) {
    probe.findings.push_back(ask(http, base, p, api_key));
    // A server that refuses the connection does so for every path; one that
    // is only slow may still answer the others.
    // A copy: the pushes below may move the vector's elements.
    const ProtocolFinding first = probe.findings.front();
    // The size test limits this shortcut to the first request; a later transport error leaves the
    // remaining protocols to be asked.
    if (probe.findings.size() == 1 && !first.answered && first.failure == make_error_code(HttpErrc::transport)) {
      for (const ModelProtocol rest : {ModelProtocol::openai, ModelProtocol::ollama}) {
        // The copies keep the error and the unanswered state, so finding() has an entry to explain
        // the failure whichever protocol is current.
        ProtocolFinding same = first;
        same.protocol = rest;
        same.path = rest == ModelProtocol::openai ? "/v1/models" : "/api/tags";
        probe.findings.push_back(std::move(same));
      }
      break;
    }
  }
  return probe;
}

}  // namespace oak

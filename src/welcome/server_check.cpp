/*
 * Asks the configured model server for a reply and turns the outcome into a line of text, with a
 * fix where one helps. unchecked_server only formats the settings and touches no network;
 * check_model_server blocks while it asks. Both ways of asking end in the same Result, a model
 * count or an error, and the state and texts are chosen from that and the settings.
 */
#include "welcome/server_check.hpp"

#include <algorithm>
#include <exception>

#include "codegen/http_session.hpp"
#include "codegen/model_backend.hpp"
#include "util/text.hpp"

namespace oak::welcome {
namespace {

// A server on the local network answers at once or not at all; the welcome
// should not wait for the full connect time-out.
constexpr double kAskSeconds = 5;

std::string who(const Settings& settings) {
  std::string out = "Model server: " + settings.model_server_url + " (" + settings.model_server_protocol;
  if (protocol_of(settings) != ModelProtocol::oakbench)
    out += settings.model.empty() ? ", no model chosen" : ", model " + settings.model;
  return out + ")";
}

bool is_demo(const Settings& settings) { return settings.model == kDemoModel; }

}  // namespace

ServerCheck unchecked_server(const Settings& settings) {
  return {ServerCheck::State::checking, who(settings) + ": asking…", {}};
}

ServerCheck check_model_server(const Settings& settings, const std::filesystem::path& settings_file,
                               std::stop_token stop) {
  ServerCheck check;
  Result<std::size_t> models = Error{"no answer"};
  try {
    // Keeps the connect limit between 0.5 and 5 seconds: a setting of 0.1 becomes 0.5, and 30
    // becomes 5.
    const double connect = std::min(kAskSeconds, std::max(0.5, settings.connect_timeout_seconds));
    HttpSession http({connect, kAskSeconds, [stop] { return stop.stop_requested(); }, kAskSeconds * 2});
    if (protocol_of(settings) == ModelProtocol::oakbench) {
      // The protocol has no question of its own: any reply means it is up.
      const Result<HttpReply> reply = http.open({"GET", server_access(settings).base_url, {}, {}});
      // Zero only marks that the server is up; the count is left out of the line for this
      // protocol.
      if (reply) models = std::size_t{0};
      else models = reply.error();
    } else {
      const auto backend = make_model_backend(protocol_of(settings), server_access(settings));
      const Result<std::vector<std::string>> names = backend->list_models(http);
      if (names) models = names->size();
      else models = names.error();
    }
  } catch (const std::exception& e) {
    // An exception becomes the same kind of error as a failed reply, so it too ends as unreachable
    // with a fix.
    models = Error{e.what()};
  }
  const std::string where = settings_file.empty() ? std::string("settings.toml") : path_display(settings_file);
  if (!models) {
    check.state = ServerCheck::State::unreachable;
    check.line = "⚠️ " + who(settings) + " does not answer: " + models.error().message;
    check.fix = "Start the server, or set model_server_url and model_server_protocol in " + where +
                " (make run starts a demo server when model_server_url is not set).";
    return check;
  }
  // Judged by the model name in the settings, not by the reply, and after the failure test, so a
  // demo server that is down is reported as unreachable.
  if (is_demo(settings)) {
    check.state = ServerCheck::State::demo;
    check.line = "Model server: the demo at " + settings.model_server_url +
                 ". It answers with a few example programs (an LED blink, a counter, hello world).";
    check.fix = "For real code, set model_server_url (and model_server_protocol, model) in " + where + ".";
    return check;
  }
  check.state = ServerCheck::State::answering;
  check.line = "✅ " + who(settings) + ": answering";
  if (protocol_of(settings) != ModelProtocol::oakbench)
    check.line += ", " + std::to_string(*models) + (*models == 1 ? " model" : " models");
  return check;
}

}  // namespace oak::welcome

#pragma once

#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>

#include "settings/settings.hpp"

namespace oak::welcome {

// The model the demo server of `make run` serves: a server that names it is
// taken for the demo.
inline constexpr std::string_view kDemoModel = "oakbench-demo";

// Which model server the window talks to, and whether it answers.
struct ServerCheck {
  enum class State { checking, demo, answering, unreachable };
  State state = State::checking;
  std::string line;  // "Model server: http://…:8080 (openai, model qwen): answering, 2 models"
  std::string fix;   // when unreachable: what to do
};

// The line shown until the server has been asked.
ServerCheck unchecked_server(const Settings& settings);

// Asks the server as its protocol would (the model list, or for the
// oakbench protocol any reply of its base URL). `settings_file` is named in
// the fix. Waits at most a few seconds, or until `stop`.
ServerCheck check_model_server(const Settings& settings, const std::filesystem::path& settings_file,
                               std::stop_token stop = {});

}  // namespace oak::welcome

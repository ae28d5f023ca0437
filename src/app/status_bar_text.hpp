#pragma once

#include <optional>
#include <string>

namespace oak {

// The texts of the status bar along the window's bottom edge, apart from
// the status line itself.
struct StatusBarTexts {
  // "Building · 12 s" while work runs; none otherwise.
  std::optional<std::string> activity;
  std::string problems;
  std::string model;
};

// `running` names the work under way ("Generating", "Building"), empty
// when none; `seconds` is how long it has run.
std::optional<std::string> activity_text(const std::string& running, double seconds);

// "❌ 2  ⚠️ 1" for errors and warnings; "No problems" for none.
std::string problems_text(int errors, int warnings);

// The model and the protocol that speaks to it; the oakbench protocol has
// no model to choose.
std::string model_text(const std::string& model, const std::string& protocol);

}  // namespace oak

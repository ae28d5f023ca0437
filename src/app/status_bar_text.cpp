/*
 * Formats counts, names and durations into the status bar's short texts, from the arguments alone.
 */
#include "app/status_bar_text.hpp"

#include <algorithm>
#include <cmath>

namespace oak {

std::optional<std::string> activity_text(const std::string& running, double seconds) {
  if (running.empty()) return std::nullopt;
  // Zero, negative and NaN inputs all give 0; fractions are dropped, so 59.9 still reads "59 s".
  const long whole = seconds > 0 ? static_cast<long>(std::floor(seconds)) : 0;
  // Seconds are padded after minutes: 65 gives "1 min 05 s". Hours are not split off: 3700 gives
  // "61 min 40 s".
  std::string elapsed = whole < 60 ? std::to_string(whole) + " s"
                                   : std::to_string(whole / 60) + " min " + (whole % 60 < 10 ? "0" : "") +
                                         std::to_string(whole % 60) + " s";
  return running + " · " + elapsed;
}

std::string problems_text(int errors, int warnings) {
  if (errors <= 0 && warnings <= 0) return "No problems";
  // Reached when either count is positive; a negative other one shows as 0.
  return "❌ " + std::to_string(std::max(errors, 0)) + "  ⚠️ " + std::to_string(std::max(warnings, 0));
}

std::string model_text(const std::string& model, const std::string& protocol) {
  if (protocol == "oakbench") return protocol;
  return (model.empty() ? std::string("(no model)") : model) + " · " + protocol;
}

}  // namespace oak

#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codegen/code_review.hpp"
#include "codegen/generation.hpp"
#include "codegen/server_probe.hpp"
#include "tooling/project_files.hpp"
#include "util/job.hpp"
#include "util/result.hpp"
#include "util/shared_cell.hpp"

namespace oak {

// Generated (or restored) text that replaced a file, for the file's open tabs.
struct LandedCode {
  std::filesystem::path file;
  std::string text;
  // What the file held before the request wrote it: empty for a new file,
  // unset where unknown (a restore).
  std::optional<std::string> before;
  // The board's files the generation wrote around a new program.
  std::optional<tooling::ProjectFilesWritten> project_files;
};

// How one generation ended, and the line the status shows for it.
struct GenerationOutcome {
  enum class Kind { written, cut_off, stopped, failed };
  Kind kind = Kind::failed;
  std::string status;
  // The code that now is in the target file; set only when written.
  std::optional<LandedCode> landed;
};

// Earlier prompts and answers, per project folder.
using Conversations = std::map<std::filesystem::path, std::vector<ChatTurn>>;

// The models a server offers, as last fetched for the settings panel.
struct ModelList {
  enum class State { unknown, fetching, fetched, failed } state = State::unknown;
  std::vector<std::string> names;
  std::string error;
};

// What one fetch of the model list came to.
struct ModelListOutcome {
  Result<std::vector<std::string>> names;
  // A newer fetch, or the window's end, took over: its list is not shown.
  bool stopped = false;
};

// What code generation keeps between requests. Cells are shared with the
// jobs; the job handles belong to the GUI thread.
struct CodegenState {
  // Conversations are bounded: the oldest turns go first.
  static constexpr std::size_t kMaxTurns = 8;
  static constexpr std::size_t kMaxConversationBytes = 96 * 1024;

  // The latest generation and model-list fetch (running or done).
  std::shared_ptr<Job<GenerationOutcome>> generation;
  std::shared_ptr<Job<ModelListOutcome>> model_fetch;
  // The latest "🔌 Test connection": which protocols the server speaks.
  std::shared_ptr<Job<ServerProbe>> probe;
  SharedCell<Conversations> conversations;
  SharedCell<ModelList> models;
  // The last generated change, while the user reviews it.
  codegen::CodeReview review;

  bool generating() const { return generation && !generation->finished(); }
  void stop_generation() const {
    if (generation) generation->stop();
  }
};

// Adds a finished turn to `turns`, dropping the oldest beyond the bounds.
void remember_turn(std::vector<ChatTurn>& turns, ChatTurn turn);

}  // namespace oak

#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "codegen/generation.hpp"
#include "util/shared_cell.hpp"

namespace oak {

// The stop switch of one generation, shared by the GUI and its task.
struct GenerationControl {
  std::atomic<bool> stop{false};
  std::atomic<bool> running{true};
};

// Generated (or restored) text that replaced a file, waiting for the GUI
// thread to hand it to the file's open tabs.
struct LandedCode {
  std::filesystem::path file;
  std::string text;
};

// Earlier prompts and answers, per project folder.
using Conversations = std::map<std::filesystem::path, std::vector<ChatTurn>>;

// The models a server offers, as last fetched for the settings panel.
struct ModelList {
  enum class State { unknown, fetching, fetched, failed } state = State::unknown;
  std::vector<std::string> names;
  std::string error;
};

// What code generation keeps between requests. Cells are shared with the
// request tasks; `current` belongs to the GUI thread.
struct CodegenState {
  // Conversations are bounded: the oldest turns go first.
  static constexpr std::size_t kMaxTurns = 8;
  static constexpr std::size_t kMaxConversationBytes = 96 * 1024;

  std::shared_ptr<GenerationControl> current;
  // Set when the window closes: every task gives up.
  std::shared_ptr<std::atomic<bool>> closing = std::make_shared<std::atomic<bool>>(false);
  SharedCell<Conversations> conversations;
  SharedCell<std::vector<LandedCode>> landed;
  SharedCell<ModelList> models;

  bool generating() const { return current && current->running.load(); }
  void stop_generation() const {
    if (current) current->stop.store(true);
  }
};

// Adds a finished turn to `turns`, dropping the oldest beyond the bounds.
void remember_turn(std::vector<ChatTurn>& turns, ChatTurn turn);

}  // namespace oak

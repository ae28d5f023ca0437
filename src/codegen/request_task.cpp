#include "codegen/request_task.hpp"

#include <cstdio>
#include <exception>

#include "codegen/answer_log.hpp"
#include "codegen/code_file.hpp"
#include "codegen/extract_code_block.hpp"
#include "codegen/http_session.hpp"
#include "util/file_io.hpp"
#include "util/text.hpp"
#include "workspace/file_history.hpp"

namespace oak {
namespace {

// A current program larger than this is not sent as context.
constexpr std::size_t kMaxContextBytes = 256 * 1024;

void show_status(const RequestTask& task, std::string text) {
  task.status.set(std::move(text));
  task.ctx->request_repaint();
}

// The answer as a terminal can take it: escape sequences from a server must
// not reach the terminal that ran the program.
void print_answer(const std::string& answer) {
  const std::string line = escape_for_terminal(answer) + '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// The program to send along: the target's text when it is there and is text.
std::optional<std::string> current_program(const std::filesystem::path& target) {
  if (code_target_refusal(target)) return std::nullopt;
  auto text = read_regular_file(target, kMaxContextBytes);
  if (!text || text->more || !is_valid_utf8(text->bytes) || trim_unicode_whitespace(text->bytes).empty())
    return std::nullopt;
  return std::move(text->bytes);
}

// Keeps what the target holds now, then puts `code` in its place whole.
Status replace_target(const RequestTask& task, const std::string& code) {
  // Checked again: the link may have been made while the answer streamed.
  if (auto refused = code_target_refusal(task.target)) return Error{*refused + "; nothing was written"};
  std::error_code ec;
  std::filesystem::create_directories(task.target.parent_path(), ec);
  if (ec) return Error{ec.message()};
  if (!task.history_root.empty() && std::filesystem::exists(task.target, ec)) {
    auto previous = read_regular_file(task.target, workspace::FileHistory::kMaxFileBytes);
    if (!previous) return Error{"its current text could not be read to keep it: " + previous.error().message};
    if (previous->more) return Error{"its current text is too large to keep in the history"};
    workspace::FileHistory history(task.history_root);
    if (const Status kept = history.record(task.target, previous->bytes); !kept)
      return Error{"its current text could not be kept in the history: " + kept.error().message};
  }
  return write_file_atomically(task.target, code);
}

void run_steps(const RequestTask& task) {
  const auto stop_requested = [&task] {
    return task.control->stop.load() || (task.closing && task.closing->load());
  };
  HttpSession http({task.connect_timeout_seconds, task.idle_timeout_seconds, stop_requested,
                    task.max_generation_seconds});
  const std::unique_ptr<ModelBackend> backend = make_model_backend(task.protocol, task.access);

  GenerationRequest request = task.request;
  const std::filesystem::path folder = task.target.parent_path().parent_path();
  if (backend->takes_context()) {
    request.current_code = current_program(task.target);
    request.conversation = task.conversations.with([&](Conversations& all) {
      const auto it = all.find(folder);
      return it == all.end() ? std::vector<ChatTurn>{} : it->second;
    });
  }

  AnswerLog log(task.output, task.ctx);
  std::string answer;
  bool streamed = false;
  const AnswerSink sink{
      .on_streaming = [&] { show_status(task, "📰 Streaming response..."); },
      .on_text =
          [&](std::string_view text) {
            if (answer.size() + text.size() > task.max_answer_bytes) return false;
            answer.append(text);
            streamed = true;
            log.add(text);
            return true;
          },
  };
  const GenerationResult failure = backend->generate(http, request, sink, task.max_answer_bytes);
  if (streamed) print_answer(answer);
  if (failure) {
    // A stop ends whichever exchange runs, a model look-up say, and that
    // exchange's own failure is not news to the user who asked for it.
    if (task.control->stop.load()) return show_status(task, failure_status({GenerationFailure::Kind::stopped, {}}, 0));
    return show_status(task, failure_status(*failure, task.max_answer_bytes));
  }

  // A server that exits mid-answer may end its body cleanly; a code block
  // that never closed shows the answer broke off.
  if (code_block_left_open(answer))
    return show_status(task, failure_status({GenerationFailure::Kind::cut_off, "its code block was never closed"},
                                            task.max_answer_bytes));

  const std::string code = extract_code_block(answer);
  // An empty answer (an error reply, say) must not wipe a file the user has.
  if (code.empty()) return show_status(task, "❌ The model's answer held no code");

  if (const Status written = replace_target(task, code); !written)
    return show_status(task, "❌ Failed to write " + path_display(task.target) + ": " + written.error().message);
  task.landed.with([&](std::vector<LandedCode>& landed) { landed.push_back({task.target, code}); });
  if (backend->takes_context())
    task.conversations.with([&](Conversations& all) { remember_turn(all[folder], {task.request.prompt, answer}); });
  show_status(task, "✅ Code written to " + path_display(task.target));
}

void report_unexpected(const RequestTask& task, const char* what) noexcept {
  try {
    const std::string message = std::string("❌ Code generation stopped: ") + what;
    task.output.set(message);
    task.status.set(message);
  } catch (...) {
    // Nothing left to report with; busy is still cleared below.
  }
}

}  // namespace

void run_request(const RequestTask& task) noexcept {
  try {
    if (auto refused = code_target_refusal(task.target)) {
      show_status(task, "❌ " + *refused + "; nothing was sent or written");
    } else {
      run_steps(task);
    }
  } catch (const std::exception& e) {
    report_unexpected(task, e.what());
  } catch (...) {
    report_unexpected(task, "unknown failure");
  }
  task.control->running.store(false);
  task.busy.set(false);
  task.ctx->request_repaint();
}

}  // namespace oak

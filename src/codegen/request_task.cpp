#include "codegen/request_task.hpp"

#include <cstdio>
#include <exception>

#include "codegen/answer_log.hpp"
#include "codegen/code_file.hpp"
#include "codegen/extract_code_block.hpp"
#include "codegen/http_session.hpp"
#include "tooling/project_files.hpp"
#include "util/file_io.hpp"
#include "util/text.hpp"
#include "workspace/file_history.hpp"

namespace oak {
namespace {

// A current program larger than this is not sent as context.
constexpr std::size_t kMaxContextBytes = 256 * 1024;

GenerationOutcome report(const RequestTask& task, GenerationOutcome::Kind kind, std::string text) {
  task.status.set(text);
  task.ctx->request_repaint();
  return {kind, std::move(text), std::nullopt};
}

GenerationOutcome::Kind kind_of(const GenerationFailure& failure) {
  switch (failure.kind) {
    case GenerationFailure::Kind::cut_off: return GenerationOutcome::Kind::cut_off;
    case GenerationFailure::Kind::stopped: return GenerationOutcome::Kind::stopped;
    default: return GenerationOutcome::Kind::failed;
  }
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

// Keeps what the target holds now (in the history and in `previous_text`), then
// puts `code` in its place whole.
Status replace_target(const RequestTask& task, const std::string& code, std::optional<std::string>& previous_text,
                      bool& created) {
  // Checked again: the link may have been made while the answer streamed.
  if (auto refused = code_target_refusal(task.target)) return Error{*refused + "; nothing was written"};
  std::error_code ec;
  std::filesystem::create_directories(task.target.parent_path(), ec);
  if (ec) return Error{ec.message()};
  const bool existed = std::filesystem::exists(task.target, ec);
  created = !existed;
  if (!existed) previous_text = std::string();
  if (!task.history_root.empty() && existed) {
    auto previous = read_regular_file(task.target, workspace::FileHistory::kMaxFileBytes);
    if (!previous) return Error{"its current text could not be read to keep it: " + previous.error().message};
    if (previous->more) return Error{"its current text is too large to keep in the history"};
    workspace::FileHistory history(task.history_root);
    if (const Status kept = history.record(task.target, previous->bytes); !kept)
      return Error{"its current text could not be kept in the history: " + kept.error().message};
    previous_text = std::move(previous->bytes);
  }
  if (Status written = write_file_atomically(task.target, code); !written) return written;
  // Only for the History view's labels: a note that fails costs nothing else.
  if (!task.history_root.empty())
    (void)workspace::FileHistory(task.history_root).note_origin(
        task.target, code, task.history_note.empty() ? task.request.prompt : task.history_note);
  return Ok{};
}

GenerationOutcome run_steps(const RequestTask& task, const std::stop_token& stop) {
  using Kind = GenerationOutcome::Kind;
  // Read between the transfer's polls, so a stop ends even a wait for the first byte.
  const auto stop_requested = [stop] { return stop.stop_requested(); };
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
      .on_streaming =
          [&] {
            task.status.set("📰 Streaming response...");
            task.ctx->request_repaint();
          },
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
    if (stop.stop_requested())
      return report(task, Kind::stopped, failure_status({GenerationFailure::Kind::stopped, {}}, 0));
    return report(task, kind_of(*failure), failure_status(*failure, task.max_answer_bytes));
  }

  // A server that exits mid-answer may end its body cleanly; a code block
  // that never closed shows the answer broke off.
  if (code_block_left_open(answer))
    return report(task, Kind::cut_off,
                  failure_status({GenerationFailure::Kind::cut_off, "its code block was never closed"},
                                 task.max_answer_bytes));

  std::string code = extract_code_block(answer);
  // An empty answer (an error reply, say) must not wipe a file the user has.
  if (code.empty()) return report(task, Kind::failed, "❌ The model's answer held no code");
  if (task.shape_code) code = task.shape_code(code);

  std::optional<std::string> previous;
  bool created = false;
  if (const Status written = replace_target(task, code, previous, created); !written)
    return report(task, Kind::failed,
                  "❌ Failed to write " + path_display(task.target) + ": " + written.error().message);
  if (backend->takes_context())
    task.conversations.with([&](Conversations& all) { remember_turn(all[folder], {task.request.prompt, answer}); });
  // The first program of a folder makes it a project that builds at once.
  std::optional<tooling::ProjectFilesWritten> files;
  if (created && task.project_files_for_new_program)
    files = tooling::write_project_files(folder, code, task.request.prompt, task.hal_path, task.output);
  const std::string done = "Code written to " + path_display(task.target);
  GenerationOutcome outcome = report(task, Kind::written, files ? tooling::with_project_files(done, *files) : "✅ " + done);
  outcome.landed = LandedCode{task.target, code, std::move(previous), std::move(files)};
  return outcome;
}

GenerationOutcome report_unexpected(const RequestTask& task, const char* what) noexcept {
  GenerationOutcome outcome;
  try {
    outcome.status = std::string("❌ Code generation stopped: ") + what;
    task.output.set(outcome.status);
    task.status.set(outcome.status);
  } catch (...) {
    // Nothing left to report with; the job still ends and busy clears.
  }
  return outcome;
}

}  // namespace

GenerationOutcome run_request(const RequestTask& task, std::stop_token stop) noexcept {
  try {
    if (auto refused = code_target_refusal(task.target))
      return report(task, GenerationOutcome::Kind::failed, "❌ " + *refused + "; nothing was sent or written");
    return run_steps(task, stop);
  } catch (const std::exception& e) {
    return report_unexpected(task, e.what());
  } catch (...) {
    return report_unexpected(task, "unknown failure");
  }
}

}  // namespace oak

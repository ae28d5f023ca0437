#include "codegen/request_task.hpp"

#include <cstdio>
#include <exception>

#include "codegen/code_file.hpp"
#include "codegen/extract_code_block.hpp"
#include "codegen/http_client.hpp"
#include "codegen/prompt_body.hpp"
#include "codegen/stream_reader.hpp"
#include "util/text.hpp"

namespace oak {
namespace {

bool aborted(const RequestTask& task) { return task.abort && task.abort->load(); }

void show_status(const RequestTask& task, std::string text) {
  task.status.set(std::move(text));
  task.ctx->request_repaint();
}

void print_answer(const std::string& gathered) {
  const std::string line = gathered + '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

void run_steps(const RequestTask& task) {
  HttpClient client({task.connect_timeout_seconds, task.idle_timeout_seconds, task.abort});

  const Status posted =
      client.post_for_head(task.server_url + "/prompt", "application/json", prompt_body(task.prompt));
  if (aborted(task)) return;
  if (!posted) return show_status(task, "❌ Model server request failed: " + posted.error().message);
  show_status(task, "📰 Streaming response...");

  std::string gathered;
  const Status streamed = client.get_stream(task.server_url + "/prompt-stream", [&](std::string_view piece) {
    read_stream_piece(piece, gathered);
    task.output.set(gathered);
    task.ctx->request_repaint();
  });
  if (aborted(task)) return;
  if (!streamed) return show_status(task, "❌ Model server request failed: " + streamed.error().message);

  print_answer(gathered);
  const std::string code = extract_code_block(gathered);
  // An empty answer (an error reply, say) must not wipe a file the user has.
  if (code.empty()) return show_status(task, "❌ The model's answer held no code");

  const std::filesystem::path target = code_target(task.open_folders.get());
  const Status written = write_code_file(target, code);
  if (!written)
    return show_status(task, "❌ Failed to write " + path_display(target) + ": " + written.error().message);
  show_status(task, "✅ Code written to " + path_display(target));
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
    run_steps(task);
  } catch (const std::exception& e) {
    report_unexpected(task, e.what());
  } catch (...) {
    report_unexpected(task, "unknown failure");
  }
  task.busy.set(false);
  task.ctx->request_repaint();
}

}  // namespace oak

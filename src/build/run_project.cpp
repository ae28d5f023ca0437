#include <system_error>
#include <thread>

#include "app/my_app.hpp"
#include "build/cargo_job.hpp"
#include "build/cargo_texts.hpp"

namespace oak {

void MyApp::run_project(const GuiContextHandle& ctx, const std::filesystem::path& path) {
  auto job = std::make_shared<build::CargoJob>();
  build::CargoWork work{path, output, busy, ctx, job, static_cast<std::size_t>(settings.max_log_bytes)};
  busy.set(true);
  output.set(std::string(build::kRunningCargoText));
  cargo_job = job;
  problems.clear();
  try {
    std::thread([work] { build::run_cargo_worker(work); }).detach();
  } catch (const std::system_error& e) {
    build::finish_cargo_work(work, std::string("❌ ") + e.what());
  }
}

void MyApp::stop_project() {
  if (cargo_job) cargo_job->process->stop();
}

bool MyApp::project_running() const { return cargo_job && !cargo_job->finished.load(); }

}  // namespace oak

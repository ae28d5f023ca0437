// The serial monitor under a steady 1 MB/s through a real pseudo-terminal
// pair (socat): whether every byte arrives in order, what the log holds at
// its peak, and what a whole frame costs with the Serial view shown while it
// fills, beside the same window showing the output log instead.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "../tests/support/socat_pair.hpp"
#include "app/my_app.hpp"
#include "board/serial_monitor.hpp"
#include "support/headless_imgui.hpp"
#include "support/heap_counter.hpp"
#include "ui/fonts.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kLine = 128;
constexpr double kRate = 1'000'000;  // bytes per second

// Line `i` of the stream: its number, then bytes that depend on it, then '\n';
// a lost, doubled or moved byte changes what arrives.
void append_line(std::string& out, std::uint64_t i) {
  char number[16];
  std::snprintf(number, sizeof number, "%08llu ", static_cast<unsigned long long>(i % 100000000));
  out += number;
  for (std::size_t j = 9; j < kLine - 1; ++j) out += static_cast<char>(32 + (i * 7 + j) % 95);
  out += '\n';
}

std::string stream_of(std::size_t bytes) {
  std::string out;
  out.reserve(bytes + kLine);
  for (std::uint64_t i = 0; out.size() < bytes; ++i) append_line(out, i);
  out.resize(bytes);
  return out;
}

fs::path temp_folder() {
  std::string pattern = (fs::temp_directory_path() / "oakbench-serial-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) std::abort();
  return pattern;
}

// Writes `bytes` to the pseudo-terminal at `path` at kRate, paced by the
// clock, until done or `stop`.
class Feeder {
 public:
  Feeder(const fs::path& path, const std::string& bytes) : bytes_(bytes) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY);
    if (fd_ < 0) std::abort();
    thread_ = std::thread([this] { run(); });
  }
  ~Feeder() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  bool done() const { return sent_ >= bytes_.size(); }
  std::size_t sent() const { return sent_; }

 private:
  void run() {
    const auto start = Clock::now();
    while (!stop_ && sent_ < bytes_.size()) {
      const double due = std::chrono::duration<double>(Clock::now() - start).count() * kRate;
      const std::size_t want = std::min(bytes_.size(), static_cast<std::size_t>(due));
      if (want > sent_) {
        const ssize_t n = ::write(fd_, bytes_.data() + sent_, want - sent_);
        if (n > 0) sent_ += static_cast<std::size_t>(n);
      }
      std::this_thread::sleep_for(2ms);
    }
  }

  const std::string& bytes_;
  int fd_ = -1;
  std::atomic<std::size_t> sent_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::string data_bytes(const oak::board::SerialLog& log) {
  std::string out;
  for (const auto& line : log.lines(0, SIZE_MAX))
    if (line.kind == oak::board::SerialLine::Kind::data) out += line.bytes;
  return out;
}

// 10 s at 1 MB/s from one end of the pair into the monitor on the other.
void BM_SerialThroughput(benchmark::State& state) {
  const auto seconds = static_cast<double>(state.range(0));
  const std::string stream = stream_of(static_cast<std::size_t>(seconds * kRate));
  for (auto _ : state) {
    const fs::path dir = temp_folder();
    oak::testing::SocatPair pair(dir);
    std::string why;
    if (!pair.start(why)) {
      state.SkipWithError(why.c_str());
      return;
    }
    oak::RunQueue queue;
    oak::JobRunner jobs(queue);
    oak::board::SerialMonitor monitor(jobs);
    const std::size_t heap_before = heap_counter::start();
    monitor.port_path = pair.a().string();
    monitor.connect(nullptr);
    while (!monitor.source() || monitor.source()->state() != oak::board::SourceState::open)
      std::this_thread::sleep_for(1ms);
    const auto start = Clock::now();
    {
      Feeder feeder(pair.b(), stream);
      while (!feeder.done()) std::this_thread::sleep_for(10ms);
      const auto deadline = Clock::now() + 5s;
      while (monitor.log()->received_bytes() < stream.size() && Clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    }
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    // Before the copy the check below makes.
    const double peak = heap_counter::peak_mib_since(heap_before);
    const std::string got = data_bytes(*monitor.log());
    std::size_t same = 0;
    while (same < std::min(got.size(), stream.size()) && got[same] == stream[same]) ++same;
    state.counters["sent_MB"] = static_cast<double>(stream.size()) / 1e6;
    state.counters["received_MB"] = static_cast<double>(monitor.log()->received_bytes()) / 1e6;
    state.counters["lost_bytes"] = static_cast<double>(stream.size() - std::min(stream.size(), got.size()));
    // Bytes from the first that differs to the end: 0 when all came in order.
    state.counters["wrong_from_first_difference"] = static_cast<double>(got.size() - same);
    state.counters["MB_per_s"] = static_cast<double>(got.size()) / 1e6 / took;
    state.counters["peak_heap_MiB"] = peak;
    state.counters["kept_lines"] = static_cast<double>(monitor.log()->range().end - monitor.log()->range().first);
    monitor.disconnect();
    pair.stop();
    fs::remove_all(dir);
  }
}
BENCHMARK(BM_SerialThroughput)->ArgName("seconds")->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);

// A bounded log under a long stream: memory stays flat once the line limit
// is reached (fed straight into the log, as the port's thread does).
void BM_SerialLogBounded(benchmark::State& state) {
  const std::string chunk = stream_of(64 * 1024);
  for (auto _ : state) {
    oak::board::SerialLog log(100000);
    const std::size_t before = heap_counter::start();
    for (int i = 0; i < 1600; ++i) log.received(chunk);  // 100 MiB
    state.counters["fed_MiB"] = 100;
    state.counters["peak_heap_MiB"] = heap_counter::peak_mib_since(before);
    state.counters["kept_lines"] = static_cast<double>(log.range().end - log.range().first);
  }
}
BENCHMARK(BM_SerialLogBounded)->Iterations(1)->Unit(benchmark::kMillisecond);

// The whole window, its bottom panel showing the Serial view (serial = 1)
// with the monitor taking 1 MB/s and the log full at 100,000 lines, or the
// output log (serial = 0) with the monitor closed. The slowest frame is a
// counter beside the mean.
void BM_Frame_Serial(benchmark::State& state) {
  const bool serial = state.range(0) != 0;
  oak::bench::HeadlessContext h;
  oak::ui::configure_fonts(ImGui::GetIO());
  oak::MyApp app;
  auto gui = std::make_shared<oak::GuiContext>();
  auto frame = [&] {
    app.update(gui, oak::FrameHandle{oak::bench::build_atlas});
    benchmark::DoNotOptimize(ImGui::GetDrawData());
  };
  frame();
  const fs::path dir = temp_folder();
  oak::testing::SocatPair pair(dir);
  std::string why;
  std::unique_ptr<Feeder> feeder;
  const std::string stream = stream_of(static_cast<std::size_t>(60 * kRate));
  if (serial) {
    if (!pair.start(why)) {
      state.SkipWithError(why.c_str());
      return;
    }
    // A full log first, so that dropping the oldest lines is part of it.
    std::string before;
    for (int i = 0; i < 100000; ++i) append_line(before, 100000000 - 100000 + static_cast<std::uint64_t>(i));
    app.board.serial.log()->received(before);
    app.board.serial.port_path = pair.a().string();
    app.board.serial.connect(gui);
    while (!app.board.serial.source() || app.board.serial.source()->state() != oak::board::SourceState::open)
      std::this_thread::sleep_for(1ms);
    feeder = std::make_unique<Feeder>(pair.b(), stream);
  }
  for (int i = 0; i < 3; ++i) frame();
  double slowest = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    frame();
    slowest = std::max(slowest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    // Frames come at the display's rate, not back to back.
    state.PauseTiming();
    std::this_thread::sleep_for(4ms);
    state.ResumeTiming();
  }
  state.counters["slowest_frame_ms"] = slowest;
  if (serial) {
    state.counters["received_MB"] = static_cast<double>(app.board.serial.log()->received_bytes()) / 1e6;
    state.counters["kept_lines"] =
        static_cast<double>(app.board.serial.log()->range().end - app.board.serial.log()->range().first);
  }
  feeder.reset();
  app.board.serial.disconnect();
  pair.stop();
  fs::remove_all(dir);
}
BENCHMARK(BM_Frame_Serial)->ArgName("serial")->Arg(0)->Arg(1)->Iterations(1500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

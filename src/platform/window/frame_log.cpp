/*
 * Appends one line per frame to the file named by OAKBENCH_FRAME_LOG: start, duration, both in
 * microseconds, and whether it was presented. Without an open file both calls do nothing.
 * begin_frame must precede end_frame, which reads started_.
 */
#include "platform/window/frame_log.hpp"

#include <cinttypes>
#include <cstdlib>

namespace oak {
namespace {

std::int64_t micros(std::chrono::steady_clock::duration d) {
  return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
}

}  // namespace

FrameLog::FrameLog() {
  const char* path = std::getenv("OAKBENCH_FRAME_LOG");
  if (path && *path) file_.reset(std::fopen(path, "a"));
}

void FrameLog::begin_frame() {
  if (file_) started_ = std::chrono::steady_clock::now();
}

void FrameLog::end_frame(bool presented) {
  if (!file_) return;
  const auto ended = std::chrono::steady_clock::now();
  std::fprintf(file_.get(), "%" PRId64 " %" PRId64 " %d\n", micros(started_.time_since_epoch()),
               micros(ended - started_), presented ? 1 : 0);
  // Flushed per frame so that finished lines survive a crash.
  std::fflush(file_.get());
}

}  // namespace oak

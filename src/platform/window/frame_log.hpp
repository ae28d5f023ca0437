#pragma once

#include <chrono>
#include <cstdio>
#include <memory>

namespace oak {

// When OAKBENCH_FRAME_LOG names a file, every frame the window runs is
// appended to it as "<start> <duration> <presented>": microseconds of the
// monotonic clock, and 1 when the frame was rendered to the screen (0 when
// it looked like the last one), so that a measuring tool outside the process
// can count frames and find long ones. Costs nothing when the variable is
// unset.
class FrameLog {
 public:
  FrameLog();

  void begin_frame();
  void end_frame(bool presented);

 private:
  struct Close {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Close> file_;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace oak

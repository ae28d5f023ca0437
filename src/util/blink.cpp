/*
 * Both functions reduce elapsed time to a phase within one period.
 */
#include "util/blink.hpp"

#include <cmath>

namespace oak {

bool blink_on(BlinkRhythm rhythm, double elapsed) {
  return elapsed < 0 || std::fmod(elapsed, rhythm.period) < rhythm.on;
}

double seconds_to_next_change(BlinkRhythm rhythm, double elapsed) {
  // With `on` 0.5 and elapsed -0.2, the first change is 0.7 seconds away.
  if (elapsed < 0) return rhythm.on - elapsed;
  const double phase = std::fmod(elapsed, rhythm.period);
  return phase < rhythm.on ? rhythm.on - phase : rhythm.period - phase;
}

}  // namespace oak

#pragma once

namespace oak {

// A repeating on/off rhythm: on for the first `on` seconds of every
// `period`, and on before it starts (negative elapsed time), so a blink
// restarted by input shows at once.
struct BlinkRhythm {
  double period;
  double on;
};

bool blink_on(BlinkRhythm rhythm, double elapsed);

// Seconds from `elapsed` until the blink next changes what it shows: the
// only moments a window asleep between inputs has to wake for it.
double seconds_to_next_change(BlinkRhythm rhythm, double elapsed);

}  // namespace oak

/*
 * Polls a condition every 10 ms until it holds or time runs out.
 */
#include "support/wait.hpp"

#include <thread>

namespace oak::testing {

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    // Asks once more, in case it came true since the last check.
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool wait_until_idle(const SharedCell<bool>& busy, std::chrono::milliseconds timeout) {
  return wait_until([&] { return !busy.get(); }, timeout);
}

}  // namespace oak::testing

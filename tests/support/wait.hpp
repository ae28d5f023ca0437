#pragma once

#include <chrono>
#include <functional>

#include "util/shared_cell.hpp"

namespace oak::testing {

// Polls `done` until it holds or `timeout` passes; returns whether it held.
bool wait_until(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Waits for a worker to clear its busy flag.
bool wait_until_idle(const SharedCell<bool>& busy, std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace oak::testing

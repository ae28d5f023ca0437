#pragma once

#include <cstddef>
#include <cstdint>

#include "board/emulator_run.hpp"
#include "board/memory_state.hpp"
#include "board/serial_monitor.hpp"
#include "board/upload.hpp"
#include "settings/settings.hpp"
#include "util/job.hpp"

namespace oak::board {

// What the window keeps of the board: its serial monitor, the latest
// upload, the memory report of the latest build for it and the emulator's run.
struct BoardState {
  BoardState(JobRunner& jobs, const Settings& settings)
      : serial(jobs, static_cast<std::size_t>(settings.serial_max_lines)) {
    serial.config.baud = static_cast<std::uint32_t>(settings.serial_baud);
    serial.port_path = settings.serial_port;
  }

  SerialMonitor serial;
  UploadState upload;
  MemoryState memory;
  EmulatorState emulator;
};

}  // namespace oak::board

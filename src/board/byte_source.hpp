#pragma once

#include <string>
#include <string_view>

#include "util/result.hpp"

namespace oak::board {

enum class SourceState {
  opening,  // being opened for the first time
  open,     // bytes flow
  waiting,  // the device went away; it is reopened when it comes back
  ended,    // stopped, failed to open, or the program ended
};

// Where the Serial view's bytes come from and where its sent lines go: a
// serial port, or a running program whose output stands in for one (an
// emulator's UART). A source writes what it receives into the SerialLog it
// was given, on a thread of its own.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The port's path or the program's name, as the view shows it.
  virtual std::string name() const = 0;
  virtual SourceState state() const = 0;
  // Queues `bytes` for the other end, in order; an error when the source
  // cannot take them (ended, or a program that closed its input).
  virtual Status send(std::string_view bytes) = 0;
  // Ends it; returns once the device is closed (or the program asked to end),
  // so that another program may open the port.
  virtual void stop() = 0;
};

}  // namespace oak::board

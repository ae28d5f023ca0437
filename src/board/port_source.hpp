#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "board/byte_source.hpp"
#include "board/serial_log.hpp"
#include "platform/serial_port.hpp"
#include "util/gui_context.hpp"
#include "util/job.hpp"

namespace oak::board {

struct PortShared;

// A serial port read and written on a job of its own. A device that goes
// away is reported in the log and reopened once it is there again.
class PortSource : public ByteSource {
 public:
  PortSource(std::filesystem::path path, platform::SerialConfig config, std::shared_ptr<SerialLog> log,
             JobRunner& jobs, GuiContextHandle repaint);
  ~PortSource() override;
  PortSource(const PortSource&) = delete;
  PortSource& operator=(const PortSource&) = delete;

  std::string name() const override;
  SourceState state() const override;
  Status send(std::string_view bytes) override;
  void stop() override;

 private:
  std::shared_ptr<PortShared> shared_;
  std::shared_ptr<Job<Ok>> job_;
};

// "⚠️ /dev/ttyACM0 went away; waiting for it…"
std::string went_away_text(const std::string& port);

}  // namespace oak::board

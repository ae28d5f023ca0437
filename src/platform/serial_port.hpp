#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace oak::platform {

enum class Parity { none, even, odd };

// How the line is framed: 8N1 unless the user changes it.
struct SerialConfig {
  std::uint32_t baud = 115200;
  int data_bits = 8;  // 5 to 8
  Parity parity = Parity::none;
  int stop_bits = 1;  // 1 or 2
};

// "8N1", "7E1", ...
std::string frame_name(const SerialConfig& config);

// The rates offered in the baud list, slowest first.
const std::vector<std::uint32_t>& common_baud_rates();

// An open serial device (or pseudo-terminal) in raw mode, non-blocking,
// closed with the object.
class SerialFd {
 public:
  SerialFd() = default;
  explicit SerialFd(int fd) : fd_(fd) {}
  SerialFd(SerialFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  SerialFd& operator=(SerialFd&& other) noexcept;
  SerialFd(const SerialFd&) = delete;
  SerialFd& operator=(const SerialFd&) = delete;
  ~SerialFd();

  int fd() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  void close();

 private:
  int fd_ = -1;
};

// Opens `path` as a raw serial line with `config` (no echo, no line
// editing, no flow control, not the controlling terminal). The error is the
// system's reason, or what about the config the device refused.
Result<SerialFd> open_serial(const std::filesystem::path& path, const SerialConfig& config);

// A serial device the system knows, with what it knows of it ("FTDI FT232R
// USB UART (0403:6001)"; a link names its device).
struct PortInfo {
  std::string path;
  std::string description;
};

// Where the lists are read from; tests point them at a folder of their own.
struct PortRoots {
  std::filesystem::path dev = "/dev";
  std::filesystem::path sys = "/sys";
};

// Linux: /dev/ttyUSB*, /dev/ttyACM*, /dev/serial/by-id/*; macOS: /dev/cu.*.
// Sorted by path.
std::vector<PortInfo> list_serial_ports(const PortRoots& roots = {});

}  // namespace oak::platform

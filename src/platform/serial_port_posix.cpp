/*
 * Opens a serial port as a raw byte stream and lists the ports a user could pick. open_serial
 * checks the configuration, opens the device, rewrites its termios settings and hands back a
 * SerialFd that owns the descriptor. The table of rates serves both that lookup and the list from
 * common_baud_rates. Listing walks the device folder and, outside macOS, describes USB ports from
 * sysfs; a folder that cannot be read adds no ports and raises no error.
 */
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <utility>

#include "platform/process.hpp"
#include "platform/serial_port.hpp"

namespace oak::platform {
namespace {

namespace fs = std::filesystem;

struct Rate {
  std::uint32_t baud;
  speed_t code;
};

// The rates termios can name on every system we build for, and the faster
// ones where the system has them.
const std::vector<Rate>& rates() {
  static const std::vector<Rate> table = {
      {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},
      {38400, B38400},   {57600, B57600},   {115200, B115200}, {230400, B230400},
#ifdef B460800
      {460800, B460800},
#endif
#ifdef B500000
      {500000, B500000},
#endif
#ifdef B576000
      {576000, B576000},
#endif
#ifdef B921600
      {921600, B921600},
#endif
#ifdef B1000000
      {1000000, B1000000},
#endif
#ifdef B1500000
      {1500000, B1500000},
#endif
#ifdef B2000000
      {2000000, B2000000},
#endif
#ifdef B3000000
      {3000000, B3000000},
#endif
#ifdef B4000000
      {4000000, B4000000},
#endif
  };
  return table;
}

Error config_error(std::string text) { return Error{std::move(text), {}}; }

std::string read_line_of(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

#if !defined(__APPLE__)
// What sysfs says of a tty's USB device: the first folder above it with a
// vendor id is the device, which names maker, product and serial number.
std::string sysfs_description(const fs::path& sys, const std::string& name) {
  std::error_code ec;
  fs::path dir = fs::canonical(sys / "class" / "tty" / name / "device", ec);
  if (ec) return {};
  // The canonical path runs through the real device tree, so going up leads from the USB interface
  // to the device. At most six folders are looked at, starting with the tty's own device folder.
  for (int up = 0; up < 6 && !dir.empty() && dir != dir.root_path(); ++up, dir = dir.parent_path()) {
    if (!fs::exists(dir / "idVendor", ec)) continue;
    std::string text;
    for (const char* field : {"manufacturer", "product"}) {
      const std::string value = read_line_of(dir / field);
      if (value.empty()) continue;
      if (!text.empty()) text += ' ';
      text += value;
    }
    const std::string id = read_line_of(dir / "idVendor") + ":" + read_line_of(dir / "idProduct");
    // With product "Bridge" and ids 1234 and abcd the text is "Bridge (1234:abcd)"; with no names
    // it is "1234:abcd".
    text += text.empty() ? id : " (" + id + ")";
    const std::string serial = read_line_of(dir / "serial");
    if (!serial.empty()) text += ", serial " + serial;
    return text;
  }
  // Not a USB device (a board's own UART): the driver's name says something.
  const fs::path driver = fs::canonical(sys / "class" / "tty" / name / "device" / "driver", ec);
  return ec ? std::string() : driver.filename().string();
}
#endif

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::string frame_name(const SerialConfig& config) {
  // 8 data bits, no parity and 1 stop bit give "8N1".
  const char parity = config.parity == Parity::none ? 'N' : config.parity == Parity::even ? 'E' : 'O';
  return std::to_string(config.data_bits) + parity + std::to_string(config.stop_bits);
}

const std::vector<std::uint32_t>& common_baud_rates() {
  static const std::vector<std::uint32_t> list = [] {
    std::vector<std::uint32_t> out;
    for (const Rate& r : rates()) out.push_back(r.baud);
    return out;
  }();
  return list;
}

SerialFd& SerialFd::operator=(SerialFd&& other) noexcept {
  if (this != &other) {
    close();
    // The source is left at -1, so its destructor does not close the descriptor now owned here.
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

SerialFd::~SerialFd() { close(); }

void SerialFd::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

Result<SerialFd> open_serial(const fs::path& path, const SerialConfig& config) {
  // The range also keeps the kSizes index below within its four entries: 5 maps to 0 and 8 to 3.
  if (config.data_bits < 5 || config.data_bits > 8) return config_error("data bits must be 5 to 8");
  if (config.stop_bits != 1 && config.stop_bits != 2) return config_error("stop bits must be 1 or 2");
  const auto rate = std::find_if(rates().begin(), rates().end(), [&](const Rate& r) { return r.baud == config.baud; });
#if !defined(__APPLE__)
  if (rate == rates().end())
    return config_error("the baud rate " + std::to_string(config.baud) + " is not one this system can set");
#endif

  // Non-blocking open: a modem line without carrier would otherwise wait.
  SerialFd port(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!port.is_open()) return Error{system_error_text(errno), std::error_code(errno, std::generic_category())};

  // From here on SerialFd owns the descriptor, so an early error return closes it.
  termios tio{};
  if (tcgetattr(port.fd(), &tio) != 0) return Error{system_error_text(errno), std::error_code(errno, std::generic_category())};
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  // cfmakeraw leaves CS8 set, and the size is a multi-bit field: or-ing CS7 onto CS8 would still
  // mean 8 bits. The old size, parity and stop bits are therefore cleared before the chosen ones
  // are added.
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
#ifdef CRTSCTS
  tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
#endif
  // With software flow control on, the bytes 0x11 and 0x13 would be taken as start and stop
  // signals instead of data.
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  tio.c_cflag |= kSizes[config.data_bits - 5];
  if (config.parity != Parity::none) tio.c_cflag |= PARENB;
  // PARENB alone means even parity; odd needs both flags.
  if (config.parity == Parity::odd) tio.c_cflag |= PARODD;
  if (config.stop_bits == 2) tio.c_cflag |= CSTOPB;
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
#if defined(__APPLE__)
  // macOS takes the rate itself as the speed value.
  const speed_t speed = rate == rates().end() ? static_cast<speed_t>(config.baud) : rate->code;
#else
  const speed_t speed = rate->code;
#endif
  if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0)
    return config_error("the baud rate " + std::to_string(config.baud) + " is not one this device can set");
  if (tcsetattr(port.fd(), TCSANOW, &tio) != 0)
    return Error{system_error_text(errno), std::error_code(errno, std::generic_category())};
  return port;
}

std::vector<PortInfo> list_serial_ports(const PortRoots& roots) {
  std::vector<PortInfo> ports;
  std::error_code ec;
#if defined(__APPLE__)
  for (fs::directory_iterator it(roots.dev, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The cu. name of a port opens without waiting for carrier, unlike its tty. twin, which is
    // left out.
    if (starts_with(name, "cu.")) ports.push_back({it->path().string(), ""});
  }
#else
  for (fs::directory_iterator it(roots.dev, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (starts_with(name, "ttyUSB") || starts_with(name, "ttyACM"))
      ports.push_back({it->path().string(), sysfs_description(roots.sys, name)});
  }
  // These links lead to devices that may be listed above as well, so one adapter can appear twice:
  // as its tty and as its link.
  for (fs::directory_iterator it(roots.dev / "serial" / "by-id", ec), end; !ec && it != end; it.increment(ec)) {
    // A separate error code, because ec ends the loop: one unreadable link then costs its
    // description, not the rest of the list.
    std::error_code link_ec;
    const fs::path target = fs::read_symlink(it->path(), link_ec);
    // Worked out on the text alone: "/dev/serial/by-id" with the link "../../ttyUSB0" becomes
    // "/dev/ttyUSB0".
    const fs::path device = link_ec ? fs::path() : (it->path().parent_path() / target).lexically_normal();
    ports.push_back({it->path().string(), device.empty() ? std::string() : "→ " + device.string()});
  }
#endif
  // Directory order is unspecified. The comparison is by character, so ttyUSB10 comes before
  // ttyUSB2.
  std::sort(ports.begin(), ports.end(), [](const PortInfo& a, const PortInfo& b) { return a.path < b.path; });
  return ports;
}

}  // namespace oak::platform

// The serial monitor against real pseudo-terminals joined by socat: the test
// holds one end, the monitor the other.
#include "board/serial_monitor.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>

#include "board/port_source.hpp"
#include "board/process_source.hpp"
#include "platform/serial_port.hpp"
#include "support/socat_pair.hpp"
#include "support/temp_dir.hpp"
#include "support/wait.hpp"
#include "util/run_queue.hpp"

namespace oak::board {
namespace {

using namespace std::chrono_literals;
using testing::read_bytes;
using testing::SocatPair;
using testing::TempDir;
using testing::wait_until;

// Every data byte the log holds, in order.
std::string received(const SerialLog& log) {
  std::string out;
  // Data lines keep their line endings, so joining them gives back the exact stream. Notes are
  // left out because the monitor adds them itself.
  for (const auto& line : log.lines(0, SIZE_MAX))
    if (line.kind == SerialLine::Kind::data) out += line.bytes;
  return out;
}

bool has_note(const SerialLog& log, const std::string& text) {
  for (const auto& line : log.lines(0, SIZE_MAX))
    if (line.kind == SerialLine::Kind::note && line.bytes == text) return true;
  return false;
}


void write_bytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // The terminal may take only part of the bytes at once. The loop waits up to a second for
    // room, writes what fits and drops that part from the front until nothing is left.
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, 1000);
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Gives each test its own pair of joined terminals: the monitor opens end a, and the test reads
// and writes at end b.
class SerialMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    // A failure here keeps the test body from running, so no test goes on without its terminals.
    ASSERT_TRUE(pair_.start(why)) << why;
  }

  // The monitor on end a, open and ready.
  void connect() {
    monitor_.port_path = pair_.a().string();
    monitor_.connect(nullptr);
    // connect() returns before the port is open, and there may be no source yet, so the pointer is
    // checked before its state.
    ASSERT_TRUE(wait_until([&] { return monitor_.source() && monitor_.source()->state() == SourceState::open; }, 5s));
  }

  platform::SerialFd open_b() {
    auto fd = platform::open_serial(pair_.b(), {});
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failure is recorded here
    // and the caller gets an empty SerialFd. Otherwise the caller owns the descriptor.
    EXPECT_TRUE(fd) << fd.error().message;
    return fd ? std::move(*fd) : platform::SerialFd();
  }

  // The order of these members matters. The pair lives in dir_, the jobs use the queue and the
  // monitor uses the jobs, so each is built after what it needs and destroyed before it.
  TempDir dir_;
  SocatPair pair_{dir_.path()};
  RunQueue queue_;
  JobRunner jobs_{queue_};
  SerialMonitor monitor_{jobs_};
};

TEST_F(SerialMonitorTest, EveryByteValueArrivesExactlyAndInOrder) {
  connect();
  auto b = open_b();
  std::string all;
  // Eight rounds of 256 values make 2,048 bytes. Among them are carriage returns, line feeds and
  // control characters, which a terminal that is not in raw mode would change or swallow.
  for (int round = 0; round < 8; ++round)
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  write_bytes(b.fd(), all);
  // The wait is for the count alone; the comparison after it then shows any byte that was changed,
  // added or out of place.
  ASSERT_TRUE(wait_until([&] { return monitor_.log()->received_bytes() >= all.size(); }, 5s));
  EXPECT_EQ(received(*monitor_.log()), all);
  EXPECT_TRUE(has_note(*monitor_.log(), "🔌 Connected to " + pair_.a().string() + " at 115200 baud (8N1)"));
}

TEST_F(SerialMonitorTest, SentLinesReachTheOtherEndWithTheChosenEnding) {
  connect();
  auto b = open_b();
  const struct {
    LineEnding ending;
    std::string wire;
  } cases[] = {
      {LineEnding::none, "led on"},
      {LineEnding::lf, "led on\n"},
      {LineEnding::cr, "led on\r"},
      {LineEnding::crlf, "led on\r\n"},
  };
  for (const auto& c : cases) {
    monitor_.ending = c.ending;
    ASSERT_TRUE(monitor_.send("led on")) << line_ending_name(c.ending);
    // Exactly the expected number of bytes is read, so a surplus byte would turn up at the front
    // of the next read and fail there.
    EXPECT_EQ(read_bytes(b.fd(), c.wire.size()), c.wire) << line_ending_name(c.ending);
  }
  // Bytes beyond ASCII go as typed, too.
  monitor_.ending = LineEnding::lf;
  ASSERT_TRUE(monitor_.send("température 21°"));
  // 18 counts bytes, not letters: é and ° take two each in UTF-8, and the line feed is the last.
  EXPECT_EQ(read_bytes(b.fd(), 18), "température 21°\n");
  // The four equal lines in a row are kept as one, and the history holds the text without its line
  // ending.
  EXPECT_EQ(monitor_.history.lines(), std::vector<std::string>({"led on", "température 21°"}));
}

TEST_F(SerialMonitorTest, ADeviceThatGoesAwayIsReopenedWhenItComesBack) {
  connect();
  {
    // The braces close the test's own end before the pair is stopped, and a new one is opened
    // after the restart.
    auto b = open_b();
    write_bytes(b.fd(), "before\n");
    ASSERT_TRUE(wait_until([&] { return received(*monitor_.log()) == "before\n"; }, 5s));
  }
  // Stopping socat removes both terminals, which to the monitor looks like a device being
  // unplugged.
  pair_.stop();
  const std::string gone = went_away_text(pair_.a().string());
  ASSERT_TRUE(wait_until([&] { return has_note(*monitor_.log(), gone); }, 5s));
  // The source is kept and waits for the device instead of being dropped, which is what lets it
  // reopen the port later.
  EXPECT_EQ(monitor_.source()->state(), SourceState::waiting);
  EXPECT_EQ(monitor_.state_text(), gone);
  // A line sent while the device is away is refused and not held back: the first bytes read after
  // the return are "again", not "lost".
  EXPECT_FALSE(monitor_.send("lost"));

  std::string why;
  ASSERT_TRUE(pair_.start(why)) << why;
  // Nobody calls connect() again; the waiting source finds the path by itself and goes on writing
  // to the same log.
  ASSERT_TRUE(wait_until([&] { return monitor_.source()->state() == SourceState::open; }, 5s));
  EXPECT_TRUE(has_note(*monitor_.log(), "🔌 " + pair_.a().string() + " is back"));
  auto b = open_b();
  write_bytes(b.fd(), "after\n");
  ASSERT_TRUE(wait_until([&] { return received(*monitor_.log()) == "before\nafter\n"; }, 5s)) << received(*monitor_.log());
  ASSERT_TRUE(monitor_.send("again"));
  EXPECT_EQ(read_bytes(b.fd(), 6), "again\n");
}

TEST_F(SerialMonitorTest, ReleasedForTheStartScriptAndOpenedAgainAfter) {
  connect();
  monitor_.release();
  EXPECT_TRUE(monitor_.released());
  EXPECT_FALSE(monitor_.connected());
  // The port is closed: another program may take it meanwhile.
  auto taker = platform::open_serial(pair_.a(), {});
  ASSERT_TRUE(taker);
  // Closed before the monitor resumes, since two readers on one terminal would share the incoming
  // bytes between them.
  taker->close();

  // The port path is not set again: resume() goes back to the port that release() gave up.
  monitor_.resume(nullptr);
  EXPECT_FALSE(monitor_.released());
  ASSERT_TRUE(wait_until([&] { return monitor_.source() && monitor_.source()->state() == SourceState::open; }, 5s));
  auto b = open_b();
  write_bytes(b.fd(), "hello again\n");
  ASSERT_TRUE(wait_until([&] { return received(*monitor_.log()) == "hello again\n"; }, 5s));
}

// Enter right after Connect: the line waits for the port instead of failing.
TEST_F(SerialMonitorTest, ALineSentWhileThePortOpensGoesOutOnceItIsOpen) {
  platform::SerialFd b = open_b();
  monitor_.port_path = pair_.a().string();
  // Unlike the fixture's connect(), nothing here waits for the open state, so send() may run while
  // the port is still being opened.
  monitor_.connect(nullptr);
  ASSERT_TRUE(monitor_.send("early"));
  EXPECT_EQ(read_bytes(b.fd(), 6), "early\n");
}

TEST_F(SerialMonitorTest, APortThatIsNotThereIsSaidOnceAndNotRetried) {
  monitor_.port_path = (dir_ / "missing").string();
  monitor_.connect(nullptr);
  // The monitor counts as connected while it tries to open the port and stops after the first
  // failure. A device that was open before and went away is waited for instead.
  ASSERT_TRUE(wait_until([&] { return !monitor_.connected(); }, 5s));
  EXPECT_TRUE(has_note(*monitor_.log(),
                       "❌ Cannot open " + (dir_ / "missing").string() + ": " + system_error_text(ENOENT)));
  EXPECT_FALSE(monitor_.send("x"));
}

TEST(ProcessSourceTest, AProgramsOutputFeedsTheLogAndSentLinesReachItsInput) {
  RunQueue queue;
  JobRunner jobs{queue};
  SerialMonitor monitor{jobs};
  ProcessCommand command;
  // cat writes back what it reads, so a single line tests both directions.
  command.program = "cat";
  auto source = ProcessSource::start("cat", command, monitor.log(), nullptr);
  ASSERT_TRUE(source) << source.error().message;
  // attach() takes over the source, so a plain pointer is kept to stop it later; it stays valid
  // while the monitor holds the source.
  ProcessSource* raw = source->get();
  monitor.attach(std::move(*source));
  EXPECT_EQ(monitor.attachments(), 1u);
  ASSERT_TRUE(monitor.send("ping"));
  ASSERT_TRUE(wait_until([&] { return received(*monitor.log()) == "ping\n"; }, 5s));
  raw->stop();
  // cat would go on until its input closes, so it ends here by being stopped, which does not count
  // as success.
  EXPECT_FALSE(raw->wait().success());
  EXPECT_FALSE(monitor.connected());
}

TEST(SerialLogTest, KeepsTheNewestLinesAndBreaksEndlessOnes) {
  SerialLog log(3);
  for (int i = 0; i < 10; ++i) log.received("line " + std::to_string(i) + "\n");
  const auto range = log.range();
  // Line numbers go on counting when old lines are dropped: with room for 3, ten lines leave
  // numbers 7 to 9, and end is one past the last. received_bytes() still counts all ten lines of 7
  // bytes.
  EXPECT_EQ(range.first, 7u);
  EXPECT_EQ(range.end, 10u);
  const auto kept = log.lines(0, 10);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].bytes, "line 7\n");
  EXPECT_EQ(kept[2].bytes, "line 9\n");
  EXPECT_EQ(log.received_bytes(), 70u);

  // Pieces of a line join; a line without an end is cut at the limit.
  SerialLog endless(100);
  endless.received("ab");
  endless.received("c\nde");
  // "de" is already waiting, so the line reaches its limit two bytes before the x's run out. The
  // cut line counts as complete, and the last two x's begin a new one.
  endless.received(std::string(SerialLog::kMaxLineBytes, 'x'));
  const auto lines = endless.lines(0, 100);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].bytes, "abc\n");
  EXPECT_EQ(lines[1].bytes.size(), SerialLog::kMaxLineBytes);
  EXPECT_TRUE(lines[1].complete);
  EXPECT_EQ(lines[2].bytes, "xx");
  EXPECT_FALSE(lines[2].complete);
}

// Text drops the line ending and any carriage return and shows a bad byte as U+FFFD. Hex shows
// each byte as it came, the ending included.
TEST(SerialLogTest, LinesShowAsTextOrHex) {
  const struct {
    std::string bytes;
    bool complete;
    bool hex;
    std::string shown;
  } cases[] = {
      {"Hé\xff!\r\n", true, false, "Hé\xEF\xBF\xBD!"},
      {"Hé\xff!\r\n", true, true, "48 C3 A9 FF 21 0D 0A"},
      // The first byte of "é" came; its second is still on the way.
      {"caf\xC3", false, false, "caf"},
      // ... but a line that ended there has a bad byte.
      {"caf\xC3\n", true, false, "caf\xEF\xBF\xBD"},
      {"a\rb", false, false, "ab"},
      {"", false, true, ""},
  };
  for (const auto& c : cases) {
    SerialLine line{SerialLine::Kind::data, c.bytes, Clock::now(), c.complete};
    EXPECT_EQ(format_line(line, {.timestamps = false, .hex = c.hex}), c.shown) << c.bytes;
  }
  SerialLine noted{SerialLine::Kind::note, "⚠️ gone", Clock::now(), true};
  // A note is the monitor's own text, so it stays readable in hex mode.
  EXPECT_EQ(format_line(noted, {.hex = true}), "⚠️ gone");
  const std::string stamped = format_line({SerialLine::Kind::data, "x\n", Clock::now(), true}, {.timestamps = true});
  // The time takes 12 characters, as in 12:34:56.789, then come two spaces and the x: 15 in all.
  ASSERT_EQ(stamped.size(), 15u) << stamped;
  EXPECT_EQ(stamped[2], ':');
  EXPECT_EQ(stamped[8], '.');
  EXPECT_EQ(stamped.substr(12), "  x");
}

TEST(SendHistoryTest, UpWalksBackDownWalksForwardToAnEmptyField) {
  SendHistory h;
  EXPECT_EQ(h.older(), nullptr);
  h.add("one");
  h.add("two");
  h.add("two");  // a repeat is kept once
  h.add("three");
  EXPECT_EQ(*h.older(), "three");
  EXPECT_EQ(*h.older(), "two");
  EXPECT_EQ(*h.older(), "one");
  // At the oldest line older() returns null but stays there, so the next newer() gives "two" and
  // not "one".
  EXPECT_EQ(h.older(), nullptr);
  EXPECT_EQ(*h.newer(), "two");
  EXPECT_EQ(*h.newer(), "three");
  // One step past the newest line clears the field; only the step after that returns null.
  EXPECT_EQ(*h.newer(), "");
  EXPECT_EQ(h.newer(), nullptr);
}

TEST(SerialPortTest, ARateTheSystemCannotSetIsRefusedBeforeOpening) {
  TempDir dir;
  platform::SerialConfig config;
  config.baud = 123457;
  // No such file exists, so an error about the rate and not about the path shows that the settings
  // are checked first.
  const auto port = platform::open_serial(dir / "none", config);
  ASSERT_FALSE(port);
#if !defined(__APPLE__)
  EXPECT_EQ(port.error().message, "the baud rate 123457 is not one this system can set");
#endif
  config.baud = 115200;
  config.data_bits = 9;
  EXPECT_EQ(platform::open_serial(dir / "none", config).error().message, "data bits must be 5 to 8");
}

#if !defined(__APPLE__)
TEST(SerialPortTest, ListsUsbAndByIdDevicesWithWhatSysfsKnows) {
  TempDir root;
  namespace fs = std::filesystem;
  const fs::path dev = root / "dev", sys = root / "sys";
  // ttyS0 and tty1 are there to be left out of the list.
  for (const char* name : {"ttyACM0", "ttyUSB1", "ttyS0", "tty1"}) testing::write_file(dev / name, "");
  // The tty's device is a USB interface below the USB device with the ids.
  const fs::path usb = sys / "devices" / "usb1" / "1-1";
  testing::write_file(usb / "idVendor", "2e8a\n");
  testing::write_file(usb / "idProduct", "000a\n");
  testing::write_file(usb / "manufacturer", "Raspberry Pi\n");
  testing::write_file(usb / "product", "Pico\n");
  testing::write_file(usb / "serial", "E6614C311B\n");
  fs::create_directories(usb / "1-1:1.0");
  fs::create_directories(sys / "class" / "tty" / "ttyACM0");
  // The link leads to the interface folder, which has no ids; they are in the folder above it, so
  // the lookup has to follow the link and then climb.
  fs::create_symlink(usb / "1-1:1.0", sys / "class" / "tty" / "ttyACM0" / "device");
  fs::create_directories(dev / "serial" / "by-id");
  fs::create_symlink("../../ttyACM0", dev / "serial" / "by-id" / "usb-Raspberry_Pi_Pico_E6614C311B-if00");

  const auto ports = platform::list_serial_ports({dev, sys});
  // Two devices and one by-id link. The link comes first and its description names the device it
  // points to.
  ASSERT_EQ(ports.size(), 3u);
  EXPECT_EQ(ports[0].path, (dev / "serial" / "by-id" / "usb-Raspberry_Pi_Pico_E6614C311B-if00").string());
  EXPECT_EQ(ports[0].description, "→ " + (dev / "ttyACM0").string());
  EXPECT_EQ(ports[1].path, (dev / "ttyACM0").string());
  EXPECT_EQ(ports[1].description, "Raspberry Pi Pico (2e8a:000a), serial E6614C311B");
  EXPECT_EQ(ports[2].path, (dev / "ttyUSB1").string());
  // ttyUSB1 has no entry under sys, so it is listed without a description rather than skipped.
  EXPECT_EQ(ports[2].description, "");
}
#endif

}  // namespace
}  // namespace oak::board

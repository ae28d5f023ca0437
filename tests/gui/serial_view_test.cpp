// The "🔌 Serial" view drawn by the real update against a socat
// pseudo-terminal pair: the view opens one end, the test holds the other.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>

#include "app/my_app.hpp"
#include "platform/serial_port.hpp"
#include "support/gui/harness.hpp"
#include "support/socat_pair.hpp"
#include "support/temp_dir.hpp"

namespace oak {
namespace {

using testing::GuiHarness;
using testing::read_bytes;

// Runs the view's receive, send and reconnect paths end to end. SetUp starts the pair, gives end a
// to the app as its serial_port, waits until the view is connected, and then opens end b itself.
// Bytes a test writes to b_ must therefore appear in the view, and a line sent from the view must
// be readable from b_ exactly, line ending included.
constexpr char kSerial[] = "🔌 Serial";


Settings on_port(const std::string& port) {
  Settings s;
  s.serial_port = port;
  return s;
}

// Declaration order matters: pair_ is built from dir_'s path, and h_ refers to the app in app_, so
// h_ is destroyed first. The app is made in SetUp because the port's name is asked for once the
// pair has started.
class SerialView : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(pair_.start(why)) << why;
    app_ = std::make_unique<MyApp>(on_port(pair_.a().string()));
    h_ = std::make_unique<GuiHarness>(*app_);
    h_->frames(2);
    // The view connects to serial_port when it is first shown.
    EXPECT_FALSE(app_->board.serial.connected());
    h_->click(kSerial);
    ASSERT_TRUE(h_->frames_until([&] { return h_->exists("Disconnect"); }));
    auto fd = platform::open_serial(pair_.b(), {});
    ASSERT_TRUE(fd) << fd.error().message;
    b_ = std::move(*fd);
  }

  void send_line(const std::string& text) {
    // The click gives the field the keyboard; the typed text and Enter go to whatever holds it.
    h_->click("##serial_send");
    h_->type(text);
    h_->press(ImGuiKey_Enter);
  }

  testing::TempDir dir_;
  testing::SocatPair pair_{dir_.path()};
  std::unique_ptr<MyApp> app_;
  std::unique_ptr<GuiHarness> h_;
  platform::SerialFd b_;
};

TEST_F(SerialView, ReceivedLinesShowAsTextOrHexAndClearEmptiesTheView) {
  // Six bytes: H, i, space, FF, CR, LF. FF is never valid UTF-8, so the text view shows U+FFFD (EF
  // BF BD) in its place.
  ASSERT_EQ(::write(b_.fd(), "Hi \xff\r\n", 6), 6);
  ASSERT_TRUE(h_->frames_until([&] { return h_->exists("Hi \xEF\xBF\xBD"); }));
  h_->click("Hex");
  // Nothing new is written, so Hex must show the bytes already received, with the real FF and the
  // line end, not the replaced text.
  ASSERT_TRUE(h_->frames_until([&] { return h_->exists("48 69 20 FF 0D 0A"); }));
  EXPECT_FALSE(h_->exists("Hi \xEF\xBF\xBD"));
  h_->click("🧹 Clear");
  h_->frames(2);
  EXPECT_FALSE(h_->exists("48 69 20 FF 0D 0A"));
}

TEST_F(SerialView, EnterSendsWithTheChosenEndingAndUpRecallsEarlierLines) {
  send_line("led on");
  // 7 bytes are the 6 of "led on" plus LF, the ending in use before one is chosen.
  EXPECT_EQ(read_bytes(b_.fd(), 7), "led on\n");
  send_line("led off");
  EXPECT_EQ(read_bytes(b_.fd(), 8), "led off\n");

  h_->click("##serial_ending");
  h_->click("CR+LF");
  // The field keeps the keyboard after Enter; Up twice goes back two lines.
  h_->click("##serial_send");
  // The first Up gives "led off", the second "led on".
  h_->press(ImGuiKey_UpArrow);
  h_->press(ImGuiKey_UpArrow);
  h_->press(ImGuiKey_Enter);
  // 6 bytes plus CR and LF: the recalled line goes out with the ending chosen now, not the LF it
  // was first sent with.
  EXPECT_EQ(read_bytes(b_.fd(), 8), "led on\r\n");
}

TEST_F(SerialView, DisconnectClosesThePortAndConnectOpensItAgain) {
  h_->click("Disconnect");
  ASSERT_TRUE(h_->frames_until([&] { return h_->exists("Connect"); }));
  EXPECT_FALSE(app_->board.serial.connected());
  h_->click("Connect");
  ASSERT_TRUE(h_->frames_until([&] { return app_->board.serial.connected() && h_->exists("Disconnect"); }));
  // b_ stayed open through the disconnect, so this reaches the view only over the reopened end a.
  ASSERT_EQ(::write(b_.fd(), "again\n", 6), 6);
  EXPECT_TRUE(h_->frames_until([&] { return h_->exists("again"); }));
}

}  // namespace
}  // namespace oak

// The prompt bar inside the real frame, against the loopback model server.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/my_app.hpp"
#include "app/ui/output_view.hpp"
#include "support/gui/editor_driver.hpp"
#include "support/gui/harness.hpp"
#include "support/model_server.hpp"
#include "support/temp_dir.hpp"
#include "util/text.hpp"

namespace oak {
namespace {

using testing::GuiHarness;
using testing::ModelServer;
using testing::ModelServerOptions;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

constexpr char kField[] = "##prompt";
constexpr char kAnswer[] = "Here you go:\n```rust\nfn main() {\n    println!(\"hi\");\n}\n```\nEnjoy.\n";

// The loopback server carries line breaks as CR inside payloads.
std::string as_received(std::string text) {
  std::replace(text.begin(), text.end(), '\n', '\r');
  return text;
}

// An application with one open project folder, drawn by the harness.
class PromptBar : public ::testing::Test {
 protected:
  void open_app(const std::string& url) {
    Settings settings;
    settings.model_server_url = url;
    settings.connect_timeout_seconds = 5;
    settings.idle_timeout_seconds = 20;
    app = std::make_unique<MyApp>(settings);
    app->open_folders.set({project});
    h = std::make_unique<GuiHarness>(*app);
    h->frames(2);
  }

  void type_prompt(const std::string& text) {
    // Long enough after any earlier click that this one is not a double click.
    h->frames(30);
    h->click(kField);
    h->type(text);
  }

  // Keeps drawing frames while the request runs; returns every text the
  // output panel showed on the way.
  std::vector<std::string> frames_until_idle() {
    std::vector<std::string> shown;
    const OutputViewState& log = app->bottom_views.find<ui::OutputView>()->state;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
      h->frame();
      if (shown.empty() || shown.back() != log.lines.text()) shown.push_back(log.lines.text());
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the request did not end; status: " << app->status.get();
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (app->busy.get());
    h->frames(2);
    shown.push_back(log.lines.text());
    return shown;
  }

  // Vertices drawn this frame in the toolkit's focus colour.
  int focus_frame_vertices(const std::string& window) {
    ImGuiWindow* w = ImGui::FindWindowByName(window.c_str());
    if (!w) return -1;
    const ImU32 colour = ImGui::GetColorU32(ImGuiCol_NavHighlight);
    int n = 0;
    for (const ImDrawVert& v : w->DrawList->VtxBuffer) n += v.col == colour;
    return n;
  }

  TempDir dir;
  std::filesystem::path project = dir / "project";
  std::filesystem::path main_rs = project / "src" / "main.rs";
  std::unique_ptr<MyApp> app;
  std::unique_ptr<GuiHarness> h;
};

TEST_F(PromptBar, EnterSendsOneRequestStreamsTheAnswerAndWritesTheCode) {
  for (const ImGuiKey enter : {ImGuiKey_Enter, ImGuiKey_KeyPadEnter}) {
    SCOPED_TRACE(enter == ImGuiKey_Enter ? "Enter" : "keypad Enter");
    ModelServer server({.answer = kAnswer, .piece_size = 12, .piece_delay_ms = 40});
    open_app(server.url());
    write_file(main_rs, "// an older, longer file that is replaced whole\n");

    type_prompt("Print \"hi\" on the host");
    EXPECT_TRUE(app->prompt_focused);
    h->press(enter);
    EXPECT_FALSE(app->prompt_focused);
    const std::vector<std::string> shown = frames_until_idle();

    EXPECT_EQ(server.prompts(), std::vector<std::string>{"Print \"hi\" on the host"});
    EXPECT_EQ(app->prompt, "Print \"hi\" on the host");  // stays for the next request
    const std::string received = as_received(kAnswer);
    EXPECT_EQ(app->output.get(), received);
    EXPECT_EQ(shown.back(), received);
    // The panel showed the answer growing, not only its end.
    const auto partial = std::count_if(shown.begin(), shown.end(), [&](const std::string& s) {
      return !s.empty() && s.size() < received.size() && received.starts_with(s);
    });
    EXPECT_GE(partial, 2);
    EXPECT_EQ(read_file(main_rs), as_received("fn main() {\n    println!(\"hi\");\n}"));
    const std::string status = "✅ Code written to " + path_display(main_rs);
    EXPECT_EQ(app->status.get(), status);
    EXPECT_TRUE(h->status_shows(status));
  }
}

TEST_F(PromptBar, RunPromptWithAnEmptyFieldSendsAnEmptyPrompt) {
  ModelServer server({.answer = kAnswer});
  open_app(server.url());
  h->click("Run Prompt");
  frames_until_idle();
  EXPECT_EQ(server.prompts(), std::vector<std::string>{""});
  // The project's first program: the board's files come with it.
  EXPECT_EQ(app->status.get(), "✅ Code written to " + path_display(main_rs) + " and wrote 9 of the board's files");
}

// Both ways of starting a request, tried while another one streams.
TEST_F(PromptBar, NothingIsSentWhileARequestRuns) {
  ModelServer server({.answer = kAnswer, .piece_size = 8, .piece_delay_ms = 100});
  open_app(server.url());
  type_prompt("first");
  h->press(ImGuiKey_Enter);
  ASSERT_TRUE(app->busy.get());

  type_prompt(" again");
  h->press(ImGuiKey_Enter);
  h->click("Run Prompt");
  EXPECT_TRUE(app->busy.get()) << "the first request should still stream";
  frames_until_idle();

  EXPECT_EQ(server.prompts(), std::vector<std::string>{"first"});
  EXPECT_EQ(app->prompt, "first again");
  EXPECT_EQ(read_file(main_rs), as_received("fn main() {\n    println!(\"hi\");\n}"));
}

TEST_F(PromptBar, NothingIsSentWhileACargoRunHoldsBusy) {
  ModelServer server({.answer = kAnswer});
  open_app(server.url());
  app->busy.set(true);
  type_prompt("build me something");
  h->press(ImGuiKey_Enter);
  h->click("Run Prompt");
  h->frames(3);
  EXPECT_EQ(app->status.get(), "Idle");
  app->busy.set(false);
  EXPECT_TRUE(server.prompts().empty());
  EXPECT_FALSE(std::filesystem::exists(main_rs));
}

// The toolkit's own Tab reaches only text fields; the prompt row takes it
// to its button, which shows a focus frame and answers Enter and Space,
// while Tab in the code editor still indents.
TEST_F(PromptBar, TabReachesRunPromptWhichEnterOrSpacePresses) {
  for (const ImGuiKey key : {ImGuiKey_Enter, ImGuiKey_Space}) {
    SCOPED_TRACE(key == ImGuiKey_Enter ? "Enter" : "Space");
    ModelServer server({.answer = kAnswer});
    open_app(server.url());
    app->documents.open_tabs.push_back({project / "src" / "lib.rs", "fn a() {}\n"});
    app->documents.active_tab = 0;
    type_prompt("blink");
    const auto run = h->find("Run Prompt");
    ASSERT_TRUE(run);
    EXPECT_EQ(focus_frame_vertices(run->window), 0);
    h->press(ImGuiKey_Tab);
    EXPECT_FALSE(app->prompt_focused);
    EXPECT_EQ(h->context()->NavId, run->id);
    EXPECT_GT(focus_frame_vertices(run->window), 0) << "the focused button shows its frame";
    EXPECT_TRUE(server.prompts().empty());

    h->press(key);
    frames_until_idle();
    EXPECT_EQ(server.prompts(), std::vector<std::string>{"blink"});

    h->press(ImGuiKey_Tab, false, true);  // back to the field, typing on at its end
    EXPECT_TRUE(app->prompt_focused);
    h->type(" faster");
    EXPECT_EQ(app->prompt, "blink faster");

    // The generated program opened beside lib.rs; back to lib.rs.
    ASSERT_EQ(app->documents.open_tabs.size(), 2u);
    EXPECT_EQ(app->documents.active_tab, 1u);
    app->documents.active_tab = 0;
    h->frames(30);
    testing::EditorDriver(*h).click(0, 0);
    h->press(ImGuiKey_Tab);
    EXPECT_EQ(app->documents.open_tabs[0].text, "    fn a() {}\n");
    EXPECT_EQ(app->prompt, "blink faster");
  }
}

// A listening socket that nobody answers: shows whether anything connected.
class SilentListener {
 public:
  SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_, 4) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      ADD_FAILURE() << "no loopback listener";
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() {
    if (fd_ >= 0) ::close(fd_);
  }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  bool connected_within(std::chrono::milliseconds wait) const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(wait.count())) > 0;
  }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

TEST_F(PromptBar, APromptMentioningGpioOpensTheDialogAndConnectsNowhere) {
  struct Case {
    const char* prompt;
    const char* pin;  // the pin field afterwards; it starts as pin22
  };
  for (const auto& [prompt, pin] : {Case{"toggle GpIo 7", "pin7"}, Case{"blink the gpio LED on pin 5", "pin5"},
                                    Case{"use GPIOs", "pin22"}}) {
    SCOPED_TRACE(prompt);
    SilentListener listener;
    open_app(listener.url());
    type_prompt(prompt);
    h->press(ImGuiKey_Enter);
    EXPECT_TRUE(app->show_gpio_dialog);
    EXPECT_EQ(app->gpio_pin, pin);
    EXPECT_FALSE(app->busy.get());
    EXPECT_EQ(app->status.get(), "🔌 GPIO project: choose a name and pin");
    EXPECT_FALSE(listener.connected_within(std::chrono::milliseconds(300)));
  }
}

// Leaving the field any other way than with Enter sends nothing and keeps
// the text that was typed (Escape included: the toolkit's own Escape would
// put back the text from before the editing).
TEST_F(PromptBar, FocusFollowsTheFieldAndLeavingItSendsNothing) {
  struct Way {
    const char* name;
    void (*leave)(GuiHarness&);
  };
  const Way ways[] = {
      {"click elsewhere", [](GuiHarness& g) { g.click("🖥 Terminal Output"); }},
      {"Escape", [](GuiHarness& g) { g.press(ImGuiKey_Escape); }},
  };
  ModelServer server({.answer = kAnswer});
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    open_app(server.url());
    app->prompt = "keep ";
    h->frame();
    EXPECT_FALSE(app->prompt_focused);
    type_prompt("this text");
    EXPECT_TRUE(app->prompt_focused);
    h->frames(2);
    EXPECT_TRUE(app->prompt_focused) << "focus is kept while the field stays active";
    way.leave(*h);
    h->frame();
    EXPECT_FALSE(app->prompt_focused);
    EXPECT_FALSE(app->busy.get());
    EXPECT_EQ(app->prompt, "keep this text");
  }
  EXPECT_TRUE(server.prompts().empty());
}

}  // namespace
}  // namespace oak

namespace oak {
namespace {

// The prompt frame fills the central panel's width and never makes the
// panel scroll, whatever the window's width did last frame.
TEST(PromptFrame, FillsThePanelWithoutHorizontalScrolling) {
  const struct {
    const char* what;
    bool tall_tab;
  } states[] = {{"no tab", false}, {"a tab taller than the panel", true}};
  for (const auto& state : states) {
    SCOPED_TRACE(state.what);
    MyApp app;
    if (state.tall_tab) {
      std::string text;
      for (int i = 0; i < 300; ++i) text += "let x = 1;\n";
      app.documents.open_tabs = {{"/p/main.rs", text}};
      app.documents.active_tab = 0;
    }
    testing::GuiHarness h(app, ImVec2(1280, 800));
    h.frames(3);
    for (const float width : {1280.0f, 1600.0f, 900.0f, 1000.0f, 2400.0f, 1100.0f}) {
      SCOPED_TRACE(width);
      ImGui::SetCurrentContext(h.context());
      ImGui::GetIO().DisplaySize = ImVec2(width, 800);
      h.frames(2);
      ImGuiWindow* panel = ImGui::FindWindowByName("central_panel");
      ASSERT_NE(panel, nullptr);
      EXPECT_FALSE(panel->ScrollbarX);
      EXPECT_EQ(panel->ScrollMax.x, 0.0f);
      // Equal gaps on both sides: the frame is as wide as the panel allows.
      const auto field = h.find("##prompt");
      ASSERT_TRUE(field);
      const float left = field->rect.Min.x - panel->InnerRect.Min.x;
      const float right = panel->InnerRect.Max.x - field->rect.Max.x;
      EXPECT_NEAR(left, right, 1.0f);
    }
  }
}

}  // namespace
}  // namespace oak

// Generation against the loopback server in each protocol: whole answers
// only, failures that leave src/main.rs alone, stop, context, the API key.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "app/menu_actions.hpp"
#include "codegen/backends/chat_backend.hpp"
#include "codegen/codegen_actions.hpp"
#include "support/model_server.hpp"
#include "unit/codegen/codegen_fixture.hpp"
#include "util/text.hpp"
#include "workspace/file_history.hpp"

namespace oak {
namespace {

using testing::ModelServer;
using testing::ModelServerOptions;
using testing::read_file;
using testing::write_file;

// 96 bytes in UTF-8, and the literal mixes characters of 2, 3 and 4 bytes, so the small piece
// sizes used below need not line up with character boundaries. Prose stands before and after the
// block, so the log (whole answer) and the file (code alone) must differ.
const std::string kAnswer =
    "Here it is:\n```rust\nfn main() {\n    let s = \"é→日本🦀\";\n    println!(\"{s}\");\n}\n```\nDone.\n";
// What should land in src/main.rs: the block's inside without the fences, the prose or the line
// break before the closing fence. Change it together with kAnswer.
const std::string kCode = "fn main() {\n    let s = \"é→日本🦀\";\n    println!(\"{s}\");\n}";
// Written before a request so that a test can tell an untouched file from a replaced one. Its
// presence also changes the success status: the part about the board's files appears only where
// src/main.rs did not exist yet.
const std::string kUserFile = "// the user's own program\nfn main() {}\n";

class EachProtocol : public CodegenRequest, public ::testing::WithParamInterface<std::string> {
 protected:
  // Hides the fixture's function of the same name, hence the qualified call. The protocol comes
  // from the test parameter; for anything but "oakbench" the base function also fills in a model
  // name, without which the request would end at the model look-up.
  Settings settings_for(const ModelServer& server, double idle = 20) {
    return CodegenRequest::settings_for(server.url(), idle, GetParam());
  }
};

TEST_P(EachProtocol, AnswerCutAnywhereArrivesWholeWithItsLineBreaks) {
  // Keep-alive is asked for in the chat protocols alone. The designated initialisers have to
  // follow the order in which ModelServerOptions declares its fields.
  ModelServer server({.protocol = GetParam(), .answer = kAnswer, .piece_size = 7, .keep_alive = GetParam() != "oakbench",
                      .split_writes = true});
  write_file(main_rs, kUserFile);
  start(settings_for(server), "print a crab");
  // A time-out inside finish() is recorded as a failure but returns from finish() alone, so the
  // checks below still run and may fail as well.
  finish();

  EXPECT_EQ(app->status.get(), "✅ Code written to " + path_display(main_rs));
  // Only the default protocol's stream cannot carry a line feed.
  const std::string expected = GetParam() == "oakbench" ? as_received(kCode) : kCode;
  EXPECT_EQ(read_file(main_rs), expected);
  // The log holds the answer with its prose and fences, while the file got the extracted code.
  // Both carry CR under "oakbench".
  EXPECT_EQ(app->output.get(), GetParam() == "oakbench" ? as_received(kAnswer) : kAnswer);
}

INSTANTIATE_TEST_SUITE_P(Protocols, EachProtocol, ::testing::Values("oakbench", "openai", "ollama"));

// What the output log holds afterwards.
enum class Shown { part, whole, nothing };

// Rows of the table below fill these fields by position. A row that sets a late field has to spell
// out the earlier ones: the trickle rows give Shown::part and 20 just to reach max_generation = 1.
struct FailureCase {
  // Becomes the suffix of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  std::string name;
  std::string protocol;
  ModelServerOptions options;  // protocol and answer filled in by the test
  std::string status;
  // Defaults to a log that starts like the answer but is shorter, which is what a break in
  // mid-stream leaves behind.
  Shown shown = Shown::part;
  // Seconds without data before the client gives up. The silence rows lower it to 0.5 so that the
  // stalled server is noticed quickly.
  double idle_timeout = 20;
  // Seconds for the whole answer, however steadily data arrives.
  double max_generation = 600;
};

class FailedAnswer : public CodegenRequest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedAnswer, LeavesTheFileUntouchedAndSaysWhy) {
  // A copy, because the parameter is const. Protocol, answer and piece size are overwritten next,
  // so a row that sets them inside its options has no effect.
  ModelServerOptions options = GetParam().options;
  options.protocol = GetParam().protocol;
  options.answer = kAnswer;
  options.piece_size = 8;
  ModelServer server(options);
  write_file(main_rs, kUserFile);
  Settings settings = settings_for(server.url(), GetParam().idle_timeout, GetParam().protocol);
  settings.max_generation_seconds = GetParam().max_generation;
  start(settings, "print a crab");
  finish();

  // Compared in full, so each row pins the reason as well as the promise that the file was left
  // alone where the message makes one.
  EXPECT_EQ(app->status.get(), GetParam().status);
  EXPECT_EQ(read_file(main_rs), kUserFile);
  const std::string shown = app->output.get();
  switch (GetParam().shown) {
    // The prefix has no line break, so this check works for CR and LF streams alike. The strict
    // size comparison rules out a complete answer of 96 bytes.
    case Shown::part:
      EXPECT_TRUE(shown.starts_with("Here it is:")) << shown;
      EXPECT_LT(shown.size(), kAnswer.size()) << shown;
      break;
    // Compares with the LF text, which suits the chat protocols. An "oakbench" row could not use
    // Shown::whole as it stands, since its log holds CR.
    case Shown::whole: EXPECT_EQ(shown, kAnswer); break;
    // start() put this text into the log before the first request. An error status brings no
    // answer text, so the earlier log must survive.
    case Shown::nothing: EXPECT_EQ(shown, "previous output"); break;
  }
  EXPECT_FALSE(app->busy.get());
  // finish() has waited for busy alone; the generation's own state must be over by then too, or
  // Stop would still be on offer.
  EXPECT_FALSE(app->codegen.generating());
}

constexpr std::string_view kUnchanged = "; src/main.rs was left unchanged";

// cut_off("the model hit its length limit") gives "❌ The answer was cut off (the model hit its
// length limit); src/main.rs was left unchanged". The view is turned into a string because the two
// cannot be joined with + directly.
std::string cut_off(std::string_view why) { return "❌ The answer was cut off (" + std::string(why) + ")" + std::string(kUnchanged); }

std::string too_slow(int seconds) {
  return "❌ The answer took longer than max_generation_seconds (" + std::to_string(seconds) + " s) and was stopped" +
         std::string(kUnchanged);
}

// Rows with Shown::whole received all the text but no proper end, or an end that reports the
// length limit; complete text alone is not accepted. The "transfer closed" wording comes from
// libcurl, and its byte count can change with kAnswer or the piece size. In the trickle rows 96
// bytes in pieces of 8 make 12 pieces 300 ms apart, over three seconds in all: each gap is far
// below the 20 s idle limit, but the total passes the 1 s limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedAnswer,
    ::testing::Values(
        FailureCase{"oakbench_reset", "oakbench", {.close_mid_body = true},
                    cut_off("transfer closed with 107 bytes remaining to read")},
        FailureCase{"oakbench_silence", "oakbench", {.stall_mid_body = true},
                    cut_off("no data from the server for 0.5 s"), Shown::part, 0.5},
        FailureCase{"oakbench_error_status", "oakbench", {.status = 500},
                    "❌ Model server answered 500 Internal Server Error: error 500 from the example model server",
                    Shown::nothing},
        FailureCase{"openai_reset", "openai", {.close_mid_body = true},
                    cut_off("transfer closed with outstanding read data remaining")},
        FailureCase{"openai_silence", "openai", {.stall_mid_body = true}, cut_off("no data from the server for 0.5 s"),
                    Shown::part, 0.5},
        FailureCase{"openai_no_done", "openai", {.omit_end = true}, cut_off("the stream ended without \"data: [DONE]\""), Shown::whole},
        FailureCase{"openai_length", "openai", {.finish_length = true}, cut_off("the model hit its length limit"), Shown::whole},
        FailureCase{"openai_error_in_stream", "openai", {.error_mid_stream = true},
                    "❌ The model server reported an error: the example model server failed mid-stream" +
                        std::string(kUnchanged)},
        FailureCase{"openai_error_status", "openai", {.status = 503},
                    "❌ Model server answered 503 Service Unavailable: error 503 from the example model server", Shown::nothing},
        FailureCase{"ollama_reset", "ollama", {.close_mid_body = true},
                    cut_off("transfer closed with outstanding read data remaining")},
        FailureCase{"ollama_silence", "ollama", {.stall_mid_body = true}, cut_off("no data from the server for 0.5 s"),
                    Shown::part, 0.5},
        FailureCase{"ollama_no_done", "ollama", {.omit_end = true},
                    cut_off("the stream ended without its \"done\" line"), Shown::whole},
        FailureCase{"ollama_length", "ollama", {.finish_length = true}, cut_off("the model hit its length limit"), Shown::whole},
        FailureCase{"ollama_error_in_stream", "ollama", {.error_mid_stream = true},
                    "❌ The model server reported an error: the example model server failed mid-stream" +
                        std::string(kUnchanged)},
        FailureCase{"ollama_error_status", "ollama", {.status = 500},
                    "❌ Model server answered 500 Internal Server Error: error 500 from the example model server",
                    Shown::nothing},
        // A byte now and then never trips the idle time-out; the overall one ends it.
        FailureCase{"oakbench_trickle", "oakbench", {.piece_delay_ms = 300}, too_slow(1), Shown::part, 20, 1},
        FailureCase{"openai_trickle", "openai", {.piece_delay_ms = 300}, too_slow(1), Shown::part, 20, 1}),
    [](const auto& info) { return info.param.name; });

// A server that exits mid-answer ends its body cleanly: only the open fence
// shows the answer is not whole.
TEST_P(EachProtocol, AnswerWhoseCodeBlockNeverClosesIsCutOff) {
  // One opening fence and no closing one. Extracting the code from such text would hand back the
  // fence and prose too, so the request has to fail before anything is written.
  const std::string part = "Here it is:\n```rust\nfn main() {\n    let precious = compute();";
  ModelServer server({.protocol = GetParam(), .answer = part, .piece_size = 9});
  write_file(main_rs, kUserFile);
  start(settings_for(server), "print a crab");
  finish();

  EXPECT_EQ(app->status.get(), "❌ The answer was cut off (its code block was never closed); src/main.rs was left unchanged");
  EXPECT_EQ(read_file(main_rs), kUserFile);
  EXPECT_EQ(app->output.get(), GetParam() == "oakbench" ? as_received(part) : part);
}

// The folder starts without src/main.rs, so the status is the one for a first program. With no
// fence the trimmed answer is the code, which is why the final line break is missing from the
// file.
TEST_P(EachProtocol, AnswerWithoutAnyFenceIsTheCode) {
  ModelServer server({.protocol = GetParam(), .answer = "fn main() {}\n"});
  start(settings_for(server), "print nothing");
  finish();
  EXPECT_EQ(app->status.get(), first_program_status(main_rs));
  EXPECT_EQ(read_file(main_rs), "fn main() {}");
}

TEST_P(EachProtocol, AnswerBeyondTheLimitIsStopped) {
  // 96 + 4000 = 4096 bytes against a limit of 1000. The code block is already closed within the
  // first 96 bytes, so this also shows that a finished block does not excuse an oversized answer.
  ModelServer server({.protocol = GetParam(), .answer = kAnswer + std::string(4000, 'x'), .piece_size = 64});
  write_file(main_rs, kUserFile);
  Settings settings = settings_for(server);
  settings.max_answer_bytes = 1000;
  start(settings, "too much");
  finish();

  EXPECT_EQ(app->status.get(), "❌ The answer grew beyond max_answer_bytes (1000 bytes) and was stopped" +
                                   std::string(kUnchanged));
  EXPECT_EQ(read_file(main_rs), kUserFile);
  // The piece that would pass the limit must not reach the log in full: with pieces of 64 bytes,
  // stopping one piece late could leave more than 1000.
  EXPECT_LE(app->output.get().size(), 1000u);
}

TEST_P(EachProtocol, StopEndsTheGenerationAndKeepsThePartialAnswer) {
  // Forty pieces a second apart: the stream would take far longer than the test.
  ModelServer server({.protocol = GetParam(), .answer = kAnswer + std::string(400, '.'), .piece_size = 10,
                      .piece_delay_ms = 1000});
  write_file(main_rs, kUserFile);
  start(settings_for(server), "slowly");
  // Waits for the first text, so that Stop hits a running stream and there is a partial answer to
  // keep.
  ASSERT_TRUE(testing::wait_while([&] { return !app->output.get().starts_with("Here"); }));
  ASSERT_TRUE(app->codegen.generating());

  stop_running_work(*app);
  // Five seconds is well short of what the stream still needs at one piece a second, so the
  // request can end in time only through Stop.
  ASSERT_TRUE(testing::wait_while([&] { return app->busy.get(); }, std::chrono::seconds(5)));

  EXPECT_EQ(app->status.get(), "⏹ Generation stopped.");
  EXPECT_TRUE(app->output.get().starts_with("Here")) << app->output.get();
  EXPECT_EQ(read_file(main_rs), kUserFile);
  EXPECT_FALSE(running_work_can_stop(*app));
}

// A server may stop generating once the client lets the prompt request go;
// the reply is kept open, unread, until the answer is in.
TEST_F(CodegenRequest, PromptRequestStaysOpenUntilTheAnswerIsIn) {
  // The short delay spreads the answer over many pieces, leaving time in which a prompt connection
  // closed too early would matter.
  ModelServer server({.answer = kAnswer, .piece_size = 8, .piece_delay_ms = 5, .needs_prompt_connection = true});
  write_file(main_rs, kUserFile);
  start(server.url(), "print a crab");
  finish();
  EXPECT_EQ(app->status.get(), "✅ Code written to " + path_display(main_rs));
  EXPECT_EQ(read_file(main_rs), as_received(kCode));
}

// The chat protocols put the system prompt first, ask for a stream and pass
// the temperature where each protocol takes it.
TEST_F(CodegenRequest, ChatRequestsCarryTheSystemPromptTemperatureAndStream) {
  // The pointer says where the temperature belongs in the body: at the top level for "openai",
  // inside "options" for "ollama".
  const struct {
    std::string protocol;
    nlohmann::json::json_pointer temperature;
  } cases[] = {{"openai", nlohmann::json::json_pointer("/temperature")},
               {"ollama", nlohmann::json::json_pointer("/options/temperature")}};
  for (const auto& c : cases) {
    ModelServer server({.protocol = c.protocol, .answer = kAnswer});
    Settings settings = settings_for(server.url(), 20, c.protocol);
    settings.system_prompt = "Answer in one ```rust block.";
    settings.temperature = 0.25;
    // start() builds the application only when there is none. Without this the second round would
    // keep the first round's settings, including the address of a server that is gone.
    app.reset();
    start(settings, "print a crab");
    finish();
    ASSERT_EQ(server.requests().size(), 1u) << c.protocol;
    // A copy of the body; the reference to its messages below points into this copy and stays
    // valid with it.
    const nlohmann::json body = server.requests()[0]["body"];
    EXPECT_EQ(body["model"], "oakbench-demo") << c.protocol;
    EXPECT_EQ(body["stream"], true) << c.protocol;
    ASSERT_TRUE(body.contains(c.temperature)) << c.protocol << ": " << body.dump();
    EXPECT_DOUBLE_EQ(body[c.temperature].get<double>(), 0.25) << c.protocol;
    const nlohmann::json& messages = body["messages"];
    ASSERT_GE(messages.size(), 2u) << c.protocol;
    EXPECT_EQ(messages[0], (nlohmann::json{{"role", "system"}, {"content", "Answer in one ```rust block."}}));
    EXPECT_EQ(messages.back()["role"], "user") << c.protocol;
  }
}

TEST_F(CodegenRequest, MissingOrUnknownModelNamesTheServersModels) {
  ModelServer server({.protocol = "ollama", .models = {"qwen2.5-coder:7b", "llama3.2:1b"}});
  Settings settings = settings_for(server.url(), 20, "ollama");
  // settings_for() fills in a model for the chat protocols, so it has to be emptied here.
  settings.model = "";
  start(settings, "anything");
  finish();
  EXPECT_EQ(app->status.get(),
            "❌ No model is set; the server offers: qwen2.5-coder:7b, llama3.2:1b (set `model` in settings.toml or "
            "pick one in the settings panel)");

  // Set on the application itself, because the next start() finds it already built and ignores the
  // settings passed in.
  app->settings.model = "gpt-9";
  start(settings, "anything");
  finish();
  EXPECT_EQ(app->status.get(), "❌ The model server has no model \"gpt-9\"; it offers: qwen2.5-coder:7b, llama3.2:1b");
  // Neither attempt got as far as writing a program.
  EXPECT_FALSE(std::filesystem::exists(main_rs));
}

// A server that takes connections and never answers: the model look-up of
// a request without a model waits on it until Stop.
TEST_F(CodegenRequest, StopDuringTheModelLookUpSaysStopped) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port stays 0, so the kernel picks a free one; getsockname() below reads it back. That call
  // must come after bind(), and the port is in network byte order until ntohs().
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
  // The kernel completes connections into the backlog without accept(), so the client connects and
  // then waits for a reply that does not come.
  ASSERT_EQ(::listen(listener, 4), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  Settings settings = settings_for("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)), 20, "openai");
  settings.model = "";
  start(settings, "anything");
  // Gives the worker time to get into the look-up. If the request had already failed by itself,
  // the busy check below would catch it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(app->busy.get());

  stop_running_work(*app);
  // Shorter than the 20 s idle time-out, so a look-up that ignored Stop would fail here instead of
  // ending by itself.
  ASSERT_TRUE(testing::wait_while([&] { return app->busy.get(); }, std::chrono::seconds(5)));
  ::close(listener);
  EXPECT_EQ(app->status.get(), "⏹ Generation stopped.");
}

TEST_F(CodegenRequest, ModelListReachesThePicker) {
  ModelServer server({.protocol = "openai", .models = {"a-model", "b-model"}});
  start(settings_for(server.url(), 20, "openai"), "");  // any app will do
  finish();
  codegen::fetch_models(app->jobs, app->codegen, app->settings);
  // Relies on fetch_models() having set the state to fetching before it returned; otherwise this
  // wait could end at once on the old list.
  ASSERT_TRUE(testing::wait_while([&] { return app->codegen.models.get().state == ModelList::State::fetching; }));
  EXPECT_EQ(app->codegen.models.get().names, (std::vector<std::string>{"a-model", "b-model"}));
}

// A loopback port that takes connections (the kernel's backlog) and never answers.
class SilentListener {
 public:
  // Does not throw or report: on any failure port_ stays 0, and the test has to ask listening()
  // before it uses url(). The checks run left to right, so no step is tried after one that failed.
  SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 4) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() {
    // Also closes a socket that was opened but could not be bound or put into listening.
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor a second time.
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  bool listening() const { return port_ != 0; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

TEST_F(CodegenRequest, ModelListThatCannotBeFetchedSaysWhy) {
  // Built directly rather than through start(), since no generation is wanted. Nothing listens on
  // the port, so the fetch fails when it connects.
  app = std::make_unique<MyApp>(
      settings_for("http://127.0.0.1:" + std::to_string(testing::unused_loopback_port()), 20, "openai"));
  codegen::fetch_models(app->jobs, app->codegen, app->settings);
  ASSERT_TRUE(testing::wait_while([&] { return app->codegen.models.get().state == ModelList::State::fetching; }));
  const ModelList list = app->codegen.models.get();
  EXPECT_EQ(list.state, ModelList::State::failed);
  EXPECT_TRUE(list.names.empty());
  EXPECT_FALSE(list.error.empty());
  const auto outcome = app->codegen.model_fetch->outcome();
  ASSERT_TRUE(outcome);
  EXPECT_FALSE(outcome->names.ok());
  // The reason shown in the list must be the one the fetch itself reported, not a second wording.
  EXPECT_EQ(outcome->names.error().message, list.error);
}

// The first fetch waits on a server that takes the connection and never
// answers; the second, to a working server, stops it and alone is shown.
TEST_F(CodegenRequest, ANewerModelListFetchStopsTheOneStillWaiting) {
  SilentListener silent;
  ASSERT_TRUE(silent.listening());
  ModelServer server({.protocol = "openai", .models = {"a-model", "b-model"}});

  // An idle limit of 600 s keeps the first fetch from timing out during the test, so that only the
  // second fetch can end it.
  app = std::make_unique<MyApp>(settings_for(silent.url(), 600, "openai"));
  codegen::fetch_models(app->jobs, app->codegen, app->settings);
  // Holds on to the first fetch, because the next fetch_models() call puts its own in model_fetch.
  const auto waiting = app->codegen.model_fetch;
  app->settings.model_server_url = server.url();
  codegen::fetch_models(app->jobs, app->codegen, app->settings);
  // Both waits are needed: the older fetch must really end, and the newer one must deliver its
  // list.
  ASSERT_TRUE(testing::wait_while([&] { return !waiting->finished(); }));
  ASSERT_TRUE(testing::wait_while([&] { return app->codegen.models.get().state == ModelList::State::fetching; }));

  EXPECT_TRUE(waiting->outcome()->stopped);
  EXPECT_EQ(app->codegen.models.get().names, (std::vector<std::string>{"a-model", "b-model"}));
}

// The second prompt carries the program and the first turn, so the demo
// server edits the program instead of starting over.
TEST_F(CodegenRequest, FollowUpPromptEditsTheCurrentProgram) {
  // No fixed answer is set, so the server makes up its reply from the messages it receives.
  ModelServer server({.protocol = "openai"});
  start(settings_for(server.url(), 20, "openai"), "Blink the LED");
  finish();
  const std::string first = read_file(main_rs);
  ASSERT_NE(first.find("delay.delay_ms(500);"), std::string::npos) << first;

  start(settings_for(server.url(), 20, "openai"), "make it blink twice as fast");
  finish();
  const std::string second = read_file(main_rs);
  // Searched without the "delay." prefix, so a 500 ms delay left under another name is found too.
  // Twice as fast means half the delay, 500 to 250.
  EXPECT_EQ(second.find("delay_ms(500)"), std::string::npos) << second;
  EXPECT_NE(second.find("delay.delay_ms(250);"), std::string::npos) << second;

  const std::vector<nlohmann::json> requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  const nlohmann::json& messages = requests[1]["body"]["messages"];
  // The three are the first prompt, its answer and the new prompt. Only the last carries the
  // program; the earlier prompt is repeated bare.
  ASSERT_EQ(messages.size(), 3u) << messages.dump();  // no system prompt in these settings
  EXPECT_EQ(messages[0]["content"], "Blink the LED");
  EXPECT_EQ(messages[1]["role"], "assistant");
  EXPECT_EQ(messages[2]["content"], "The current src/main.rs:\n```rust\n" + first +
                                        "\n```\n\nmake it blink twice as fast");

  // Drops the earlier turns but not the program: the next request has a single message, which
  // still ends with the closing fence of the current code followed by the prompt.
  codegen::new_conversation(app->codegen, app->open_folders.get(), app->status);
  start(settings_for(server.url(), 20, "openai"), "count to ten");
  finish();
  const nlohmann::json fresh = server.requests().at(2)["body"]["messages"];
  ASSERT_EQ(fresh.size(), 1u) << fresh.dump();
  EXPECT_TRUE(fresh[0]["content"].get<std::string>().ends_with("\n```\n\ncount to ten"));
}

TEST_F(CodegenRequest, DefaultProtocolSendsTheBarePrompt) {
  ModelServer server;
  write_file(main_rs, kUserFile);
  start(server.url(), "Blink the LED");
  finish();
  start(server.url(), "make it faster");
  finish();
  // Neither the existing program nor the earlier turn is added, although src/main.rs is there for
  // both requests.
  EXPECT_EQ(server.prompts(), (std::vector<std::string>{"Blink the LED", "make it faster"}));
}

TEST_F(CodegenRequest, ApiKeyIsSentButNeverShownOrStored) {
  const std::string key = "sk-test-VERY-SECRET-4711";
  ModelServer server({.protocol = "openai", .answer = kAnswer});
  Settings settings = settings_for(server.url(), 20, "openai");
  settings.api_key = key;
  // Placed under dir so that the scan of the files below covers the kept history as well as the
  // project. The user's file written next gives the history something to keep.
  settings.state_directory = dir / "state";
  write_file(main_rs, kUserFile);
  ::testing::internal::CaptureStdout();
  start(settings, "print a crab");
  finish();
  const std::string printed = ::testing::internal::GetCapturedStdout();

  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0]["authorization"], "Bearer " + key);
  EXPECT_EQ(app->status.get(), "✅ Code written to " + path_display(main_rs));
  for (const std::string& seen : {printed, app->output.get(), app->status.get()})
    EXPECT_EQ(seen.find(key), std::string::npos) << seen;
  // Reads every regular file left under the test's folder, so a file added later by the
  // application is covered without a change here.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
    if (entry.is_regular_file()) EXPECT_EQ(read_file(entry.path()).find(key), std::string::npos) << entry.path();
}

// Escape sequences in an answer would work on the terminal that ran the
// program: its clipboard (OSC 52), its title, the screen.
TEST_F(CodegenRequest, ControlsInTheAnswerReachTheTerminalEscaped) {
  // The literal is split before "0m" because a hex escape takes in all hex digits that follow, and
  // \x9B0 would be one value too large for a char. The bytes C2 9B are U+009B, which some
  // terminals treat like ESC followed by "[".
  const std::string answer = "```rust\nfn main() {} // \x1b]52;c;cm0gLXJmIH4=\x07\x1b]0;owned\x1b\\\x1b[2J\xC2\x9B" "0m\n```\n";
  ModelServer server({.protocol = "openai", .answer = answer});
  ::testing::internal::CaptureStdout();
  start(settings_for(server.url(), 20, "openai"), "print a crab");
  finish();
  const std::string printed = ::testing::internal::GetCapturedStdout();

  // Then the line of the new project's manifest.
  EXPECT_EQ(printed, "```rust\nfn main() {} // \\x1b]52;c;cm0gLXJmIH4=\\x07\\x1b]0;owned\\x1b\\\\x1b[2J\\u{9b}0m\n```\n\n"
                     "✅ Wrote Cargo.toml to \"" + (project / "Cargo.toml").string() + "\"\n");
  // The log and the file keep what the server sent.
  EXPECT_EQ(app->output.get(), answer);
  EXPECT_EQ(app->status.get(), first_program_status(main_rs));
}

TEST_F(CodegenRequest, ManyModelsAreNamedTenAndCounted) {
  std::vector<std::string> models;
  for (int i = 1; i <= 13; ++i) models.push_back("m" + std::to_string(i));
  ModelServer server({.protocol = "openai", .models = models});
  Settings settings = settings_for(server.url(), 20, "openai");
  settings.model = "gpt-9";
  start(settings, "anything");
  finish();
  EXPECT_EQ(app->status.get(),
            "❌ The model server has no model \"gpt-9\"; it offers: m1, m2, m3, m4, m5, m6, m7, m8, m9, m10 and 3 more");
}

// Covers the edge on both sides, 10 names without a count and 11 with "1 more", and the grouping
// of digits: 1010 - 10 = 1,000 and 70000 - 10 = 69,990.
TEST(ModelNamesText, NamesAtMostTenAndCountsTheRest) {
  const auto names = [](int count) {
    std::vector<std::string> all;
    for (int i = 1; i <= count; ++i) all.push_back("m" + std::to_string(i));
    return all;
  };
  const std::string ten = "m1, m2, m3, m4, m5, m6, m7, m8, m9, m10";
  EXPECT_EQ(model_names_text(names(1)), "m1");
  EXPECT_EQ(model_names_text(names(10)), ten);
  EXPECT_EQ(model_names_text(names(11)), ten + " and 1 more");
  EXPECT_EQ(model_names_text(names(1010)), ten + " and 1,000 more");
  EXPECT_EQ(model_names_text(names(70000)), ten + " and 69,990 more");
}

TEST_F(CodegenRequest, ReplacedProgramIsKeptAndCanBeRestored) {
  ModelServer server({.protocol = "ollama", .answer = kAnswer});
  Settings settings = settings_for(server.url(), 20, "ollama");
  settings.state_directory = dir / "state";
  write_file(main_rs, kUserFile);
  start(settings, "print a crab");
  finish();
  ASSERT_EQ(read_file(main_rs), kCode);
  // A second history object on the folder the application used, so this reads what was really
  // stored on disk.
  const auto kept = workspace::FileHistory(dir / "state" / "history").versions(main_rs);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, std::vector<std::string>{kUserFile});

  // An open tab of the file takes the generated code, then the restored one.
  app->documents.open_tabs.push_back(Tab{main_rs, kUserFile + "// unsaved\n"});
  start(settings, "print a crab again");
  finish();
  // The worker leaves the change to the open tab in this queue, so finish() alone is not enough
  // for the check below. The tab's unsaved line is replaced too.
  app->gui_queue.run();  // as the next frame would
  EXPECT_EQ(app->documents.open_tabs[0].text, kCode);

  // The second answer wrote the same code over itself, yet this must go back to the user's program
  // and not to an identical copy. The tabs are passed in and change during the call, with no queue
  // to run.
  codegen::restore_previous_code(app->settings, app->open_folders.get(), app->documents.open_tabs, app->status);
  EXPECT_EQ(read_file(main_rs), kUserFile);
  EXPECT_EQ(app->documents.open_tabs[0].text, kUserFile);
  EXPECT_EQ(app->status.get(), "↩ Restored the previous version of " + path_display(main_rs));
}

TEST_F(CodegenRequest, HistoryThatCannotBeKeptStopsTheWrite) {
  ModelServer server({.answer = kAnswer});
  Settings settings = settings_for(server.url());
  settings.state_directory = dir / "state";
  // A regular file takes the place of the state directory, so no history folder can be created
  // inside it.
  write_file(dir / "state", "a file where the history folder should be");
  write_file(main_rs, kUserFile);
  start(settings, "print a crab");
  finish();
  // Only the beginning is compared, which leaves room for a further reason after it. The new code
  // must not replace a text that could not be kept.
  EXPECT_TRUE(app->status.get().starts_with("❌ Failed to write " + path_display(main_rs) +
                                            ": its current text could not be kept in the history"))
      << app->status.get();
  EXPECT_EQ(read_file(main_rs), kUserFile);
}

}  // namespace
}  // namespace oak

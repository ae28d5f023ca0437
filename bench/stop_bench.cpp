// How long "⏹ Stop" takes to end a generation that is streaming, from the
// click to `busy` clearing (the goal is under 100 ms), against a loopback
// server that trickles an endless answer.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/my_app.hpp"
#include "app/menu_actions.hpp"

namespace {

// Answers every connection with an event-stream head and then one chunk of
// answer every 10 ms, forever.
class TricklingServer {
 public:
  // The address is zeroed, so bind sees port 0 and the system picks a free one; getsockname then
  // writes the chosen port back for url(). The accepting thread starts last, once the socket
  // listens.
  TricklingServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  // The flag is set first, then shutdown makes a blocked accept fail, which ends accept_loop so
  // that the join can return.
  ~TricklingServer() {
    closing_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    acceptor_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  void accept_loop() {
    while (!closing_) {
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      // A thread for each connection, because trickle keeps sending for as long as its client
      // listens and would hold up the next accept.
      std::thread([client, this] { trickle(client); }).detach();
    }
  }
  void trickle(int client) const {
    char request[4096];
    (void)::recv(client, request, sizeof request, 0);
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n";
    // With MSG_NOSIGNAL a client that hung up makes send fail, which ends the loop below, instead
    // of raising SIGPIPE and killing the benchmark.
    bool ok = ::send(client, head.data(), head.size(), MSG_NOSIGNAL) > 0;
    const std::string event = "data: {\"choices\":[{\"delta\":{\"content\":\"let x = 1;\\n\"}}]}\n\n";
    char size[16];
    // A chunk starts with its length in hex: the event is 58 bytes, so this writes "3a" and CRLF.
    // The CRLF that closes the chunk is not counted.
    std::snprintf(size, sizeof size, "%zx\r\n", event.size());
    const std::string chunk = size + event + "\r\n";
    while (ok && !closing_) {
      ok = ::send(client, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::close(client);
  }

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> closing_{false};
  std::thread acceptor_;
};

void BM_StopAStreamingGeneration(benchmark::State& state) {
  TricklingServer server;
  oak::Settings settings;
  settings.model_server_url = server.url();
  settings.model_server_protocol = "openai";
  settings.model = "any";
  oak::MyApp app(settings);
  app.open_folders.set({std::filesystem::temp_directory_path() / "oakbench-stop-bench"});
  const auto ctx = std::make_shared<oak::GuiContext>();
  for (auto _ : state) {
    // The wait for the first output makes sure that the stop lands on an answer already streaming.
    oak::codegen::run_task(app.request_wiring(), ctx, app.prompt, app.gpio_dialog_opening());
    while (app.output.get().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Somewhere between two of the task's looks at the stop switch.
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + state.iterations() % 40));
    const auto clicked = std::chrono::steady_clock::now();
    oak::stop_running_work(app);
    while (app.busy.get()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    // Covers only the stop and the wait for busy to clear, to within about one 100 µs poll.
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - clicked).count());
    if (app.status.get() != "⏹ Generation stopped.") state.SkipWithError("the generation did not stop");
    // Text left here could end the next round's wait before its own answer has begun.
    app.output.set("");
  }
}
// The count is fixed because the untimed waits make each round far longer than the time it
// reports.
BENCHMARK(BM_StopAStreamingGeneration)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

BENCHMARK_MAIN();

// A small model server for OAKBENCH: the peer of the tests, and the demo
// server that lets a fresh installation answer its first prompt.
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/signal_set.hpp>
#include <asio/use_awaitable.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "options.hpp"
#include "session.hpp"

namespace {

using asio::ip::tcp;
using oak::model_server::Options;
using oak::model_server::ServerState;

// Each socket moves into a coroutine of its own, so a slow or stalled connection does not hold up
// the next accept. The state is shared by reference and must outlive them all.
asio::awaitable<void> accept_loop(tcp::acceptor& acceptor, ServerState& state) {
  for (;;) {
    tcp::socket socket = co_await acceptor.async_accept(asio::use_awaitable);
    asio::co_spawn(acceptor.get_executor(), oak::model_server::serve_connection(std::move(socket), state),
                   asio::detached);
  }
}

// Binary mode keeps the CR LF of an answer as it is. An empty file gives an empty string, not
// nullopt, since only the output stream's failbit is set.
std::optional<std::string> read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Written under another name first, so a reader never sees half a number.
bool write_port_file(const std::string& path, unsigned short port) {
  const std::string partial = path + ".partial";
  {
    // The inner scope closes, and so flushes, the stream before the rename; otherwise the final
    // name could appear with the number still in the buffer.
    std::ofstream out(partial, std::ios::trunc);
    out << port << '\n';
    if (!out) return false;
  }
  std::error_code ec;
  std::filesystem::rename(partial, path, ec);
  return !ec;
}

int run(const Options& options) {
  // Declared before io, so destroyed after it: connection coroutines still suspended when run()
  // returns die with io and refer to this state.
  ServerState state{options, {}, 0, {}};
  for (const std::string& file : options.answer_files) {
    auto text = read_whole_file(file);
    if (!text) {
      std::cerr << "oakbench_model_server: cannot read " << file << '\n';
      return 1;
    }
    state.fixed_answers.push_back(std::move(*text));
  }

  asio::io_context io;
  tcp::acceptor acceptor(io);
  asio::error_code ec;
  const auto address = asio::ip::make_address(options.host, ec);
  if (ec) {
    std::cerr << "oakbench_model_server: bad address " << options.host << ": " << ec.message() << '\n';
    return 1;
  }
  const tcp::endpoint wanted(address, options.port);
  acceptor.open(wanted.protocol(), ec);
  // Each step runs only if the ones before succeeded, so ec keeps the first failure for the
  // message below.
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(wanted, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    std::cerr << "oakbench_model_server: cannot listen on " << options.host << ':' << options.port << ": "
              << ec.message() << '\n';
    return 1;
  }

  asio::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&](const asio::error_code&, int) { io.stop(); });

  // Asks the socket, as options.port may be 0. It already listens here, so whoever reads the port
  // file can connect at once.
  const unsigned short port = acceptor.local_endpoint().port();
  if (options.port_file && !write_port_file(*options.port_file, port)) {
    std::cerr << "oakbench_model_server: cannot write " << *options.port_file << '\n';
    return 1;
  }
  std::cout << "listening " << options.host << ':' << port << std::endl;

  asio::co_spawn(io, accept_loop(acceptor, state), asio::detached);
  io.run();
  return 0;
}

}  // namespace

// Exit status 0 is help or a stop by signal, 1 a failure in run(), 2 a bad command line.
int main(int argc, char** argv) {
  const auto parsed = oak::model_server::parse_options(argc, argv);
  if (const auto* usage = std::get_if<oak::model_server::Usage>(&parsed)) {
    (usage->is_error ? std::cerr : std::cout) << usage->text;
    return usage->is_error ? 2 : 0;
  }
  try {
    return run(std::get<Options>(parsed));
  } catch (const std::exception& e) {
    std::cerr << "oakbench_model_server: " << e.what() << '\n';
    return 1;
  }
}

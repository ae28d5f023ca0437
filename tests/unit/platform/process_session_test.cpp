/*
 * Drives ProcessSession against real children, mostly shell scripts and cat, while they run. The
 * session's callbacks append what arrives to a Transcript under its mutex, and the test thread
 * polls that Transcript for bytes or for the exit before it asserts. Each test declares the
 * Transcript ahead of the session, so the session is destroyed first and the pointer held by the
 * callbacks stays valid. Tests whose writes could block add a Watchdog after the session, because
 * its action uses the session and must be finished before the session goes.
 */
#include "platform/process_session.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "platform/process_report.hpp"
#include "support/fake_program.hpp"
#include "support/processes.hpp"
#include "support/temp_dir.hpp"
#include "support/wait.hpp"

namespace oak {
namespace {

using namespace std::chrono_literals;
using testing::wait_until;

// The script travels as the single word after -c, so it needs no quoting here. The third field is
// the working directory, which the start-failure test fills in.
ProcessCommand shell(std::string script) { return {"/bin/sh", {"-c", std::move(script)}, {}, {}}; }

// The fixed seed yields the same bytes on every run, so a mismatch can be reproduced. Bytes may
// take any value from 0 to 255, including NUL and newline, which shows up code that treats the
// data as text.
std::string random_bytes(std::size_t size) {
  std::mt19937 gen(7);
  std::string bytes(size, '\0');
  for (auto& b : bytes) b = static_cast<char>(gen() & 0xFF);
  return bytes;
}

// What a session delivered, as its reader thread saw it. Outlives the
// session it records.
class Transcript {
 public:
  // A snapshot made inside the exit callback. Output that came after the exit would be missing
  // here even though out_ went on growing, which is how the tests check the order.
  struct Exit {
    ExitStatus status;
    std::string out;  // as far as delivered when the exit came
    std::string err;
  };

  // Both lambdas keep a raw pointer to this object, so it must stay in place until the session can
  // no longer call them.
  SessionCallbacks callbacks() {
    return {[this](OutputStream stream, std::string_view piece) {
              std::lock_guard lock(mutex_);
              (stream == OutputStream::Out ? out_ : err_).append(piece);
            },
            [this](ExitStatus status) {
              std::lock_guard lock(mutex_);
              // Appends instead of overwriting, so an exit reported twice would leave two entries.
              exits_.push_back({status, out_, err_});
            }};
  }

  std::string out() const {
    std::lock_guard lock(mutex_);
    return out_;
  }
  std::vector<Exit> exits() const {
    std::lock_guard lock(mutex_);
    return exits_;
  }
  // Waits for at least `size` bytes in total, however they were split into pieces. The lock is
  // taken afresh on each poll, so the reader can append in between.
  bool wait_for_out(std::size_t size) const {
    return wait_until([&] {
      std::lock_guard lock(mutex_);
      return out_.size() >= size;
    });
  }
  // Goes through exits(), which takes the lock itself; holding mutex_ here as well would deadlock,
  // since it is not recursive.
  bool wait_for_exit() const {
    return wait_until([&] { return !exits().empty(); });
  }

 private:
  mutable std::mutex mutex_;
  std::string out_;
  std::string err_;
  std::vector<Exit> exits_;
};

// Calls `fire` unless destroyed within `limit`, so that a hung exchange
// fails the test instead of hanging the suite.
class Watchdog {
 public:
  Watchdog(std::function<void()> fire, std::chrono::milliseconds limit)
      : thread_([this, fire = std::move(fire), limit] {
          std::unique_lock lock(mutex_);
          // The result is the value of done_ when the wait ends, so false means the limit passed.
          // The predicate is also checked before sleeping, so a destructor that ran first is not
          // missed. `fire` runs with the mutex held.
          if (!done_changed_.wait_for(lock, limit, [&] { return done_; })) fire();
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_changed_.notify_all();
    // Once joined, `fire` can no longer run, so whatever it captured by reference may be
    // destroyed.
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  // Declared last: members are initialised in this order, and the thread uses the three above as
  // soon as it starts.
  std::thread thread_;
};

// Sends 1 MiB through cat: 64 messages of 1024 bytes, each answered before the next goes out, then
// the remaining 983040 bytes in a single write.
TEST(ProcessSessionTest, EchoesThroughCatMessageByMessageAndInBulk) {
  const std::string input = random_bytes(1 << 20);
  Transcript transcript;
  auto session = ProcessSession::start({"/bin/cat"}, transcript.callbacks());
  ASSERT_TRUE(session.ok()) << session.error().message;
  Watchdog watchdog([&] { session->stop(0ms); }, 60s);

  // Request, then answer, as with a language server.
  constexpr std::size_t kMessage = 1024;
  constexpr std::size_t kMessages = 64;
  for (std::size_t i = 0; i < kMessages; ++i) {
    ASSERT_TRUE(session->write(std::string_view(input).substr(i * kMessage, kMessage)).ok());
    // The count is cumulative: after message 2 the wait is for 3 * 1024 = 3072 bytes.
    ASSERT_TRUE(transcript.wait_for_out((i + 1) * kMessage)) << "no answer to message " << i;
  }
  // The rest in one write: far more than both pipes hold, so it gets through
  // only while the output is read at the same time.
  const auto written = session->write(std::string_view(input).substr(kMessages * kMessage));
  ASSERT_TRUE(written.ok()) << written.error().message;
  // cat ends only at the end of its input, so without this the wait for the exit would fail.
  session->close_stdin();

  ASSERT_TRUE(transcript.wait_for_exit());
  const std::string out = transcript.out();
  EXPECT_TRUE(out == input) << "got " << out.size() << " of " << input.size() << " bytes";
  EXPECT_TRUE(session->wait().success());
}

// Each thread repeats a letter of its own, so a line of the wrong length or with two letters in it
// proves that writes were mixed.
TEST(ProcessSessionTest, WritesFromManyThreadsNeverInterleave) {
  // Each message is more than the pipe takes at once, so it goes in parts.
  constexpr int kThreads = 4;
  constexpr int kEach = 10;
  constexpr std::size_t kLine = 70000;
  Transcript transcript;
  auto session = ProcessSession::start({"/bin/cat"}, transcript.callbacks());
  ASSERT_TRUE(session.ok()) << session.error().message;
  Watchdog watchdog([&] { session->stop(0ms); }, 60s);

  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      const std::string message = std::string(kLine, static_cast<char>('a' + t)) + "\n";
      for (int i = 0; i < kEach; ++i) EXPECT_TRUE(session->write(message).ok());
    });
  }
  // All writers must be done before the input is closed, since a write after close_stdin fails.
  for (auto& writer : writers) writer.join();
  session->close_stdin();
  ASSERT_TRUE(transcript.wait_for_exit());

  std::istringstream lines(transcript.out());
  std::map<char, int> whole_messages;
  for (std::string line; std::getline(lines, line);) {
    // Checked before line[0] is used, so an empty line ends the test here.
    ASSERT_EQ(line.size(), kLine);
    ASSERT_EQ(line.find_first_not_of(line[0]), std::string::npos) << "two messages mixed";
    ++whole_messages[line[0]];
  }
  // A letter that never arrived is created with count 0 by operator[], so a lost writer fails as 0
  // against 10.
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(whole_messages[static_cast<char>('a' + t)], kEach);
}

TEST(ProcessSessionTest, DeliversBothStreamsAndThenTheExit) {
  struct Case {
    const char* name;
    std::string script;
    std::string out;
    std::string err;
    ExitStatus status;
  };
  // Statuses are {code, signal}. In the third case the shell ends at once while its background
  // part holds standard output open for 0.3 s, so the exit may come only after the stream has
  // ended. In the last, standard error adds up to 3000000 + 1000 bytes.
  const std::vector<Case> cases = {
      {"exit code", "printf out; printf err >&2; exit 3", "out", "err", {3, 0}},
      {"signal", "printf out; kill -9 $$", "out", "", {0, SIGKILL}},
      {"output after the child ended", "(/bin/sleep 0.3; printf late) & printf early", "earlylate", "", {0, 0}},
      {"both streams full at once",
       "head -c 3000000 /dev/zero >&2; head -c 2000000 /dev/zero; head -c 1000 /dev/zero >&2",
       std::string(2000000, '\0'), std::string(3001000, '\0'), {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Transcript transcript;
    auto session = ProcessSession::start(shell(c.script), transcript.callbacks());
    ASSERT_TRUE(session.ok()) << session.error().message;
    ASSERT_TRUE(transcript.wait_for_exit());
    const auto exits = transcript.exits();
    ASSERT_EQ(exits.size(), 1u);
    // Compared inside EXPECT_TRUE so that a failure prints a size and not megabytes of zeros.
    EXPECT_TRUE(exits[0].out == c.out) << exits[0].out.size() << " bytes on standard output";
    EXPECT_TRUE(exits[0].err == c.err) << exits[0].err.size() << " bytes on standard error";
    EXPECT_EQ(describe_exit(exits[0].status), describe_exit(c.status));
    EXPECT_EQ(describe_exit(session->wait()), describe_exit(c.status));
    EXPECT_FALSE(session->running());
  }
}

TEST(ProcessSessionTest, StopEndsTheWholeGroupPolitelyOrByForce) {
  struct Case {
    const char* name;
    // An ignored signal stays ignored across fork and exec, so the trap makes the grandchild deaf
    // to SIGTERM too.
    std::string prelude;
    std::chrono::milliseconds grace;
    int signal;
  };
  // The grace for the polite case is longer than the test waits: SIGTERM
  // alone must end the child and the grandchild.
  const std::vector<Case> cases = {
      {"obeys SIGTERM", "", 600s, SIGTERM},
      {"ignores SIGTERM", "trap '' TERM; ", 200ms, SIGKILL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Transcript transcript;
    auto session = ProcessSession::start(shell(c.prelude + "/bin/sleep 1000 & echo $!; wait"), transcript.callbacks());
    ASSERT_TRUE(session.ok()) << session.error().message;
    // The newline shows that the whole pid has arrived; a piece cut short could parse as another
    // process's number.
    ASSERT_TRUE(wait_until([&] { return transcript.out().find('\n') != std::string::npos; }));
    const pid_t grandchild = std::stoi(transcript.out());
    EXPECT_TRUE(session->running());

    session->stop(c.grace);
    ASSERT_TRUE(transcript.wait_for_exit());
    EXPECT_EQ(session->wait().signal, c.signal);
    EXPECT_FALSE(session->running());
    // The grandchild is not this process's child, so it cannot be waited for and its end has to be
    // polled.
    EXPECT_TRUE(wait_until([&] { return testing::process_gone(grandchild); }, 10s));
  }
}

TEST(ProcessSessionTest, DestroyingARunningSessionLeavesNoProcess) {
  const std::vector<std::string> scripts = {
      "echo ready; exec /bin/sleep 1000",
      "trap '' TERM; echo ready; exec /bin/sleep 1000",  // ends only by SIGKILL
  };
  for (const auto& script : scripts) {
    SCOPED_TRACE(script);
    Transcript transcript;
    pid_t pid = 0;
    {
      auto session = ProcessSession::start(shell(script), transcript.callbacks());
      ASSERT_TRUE(session.ok()) << session.error().message;
      // "ready\n" is 6 bytes. Once it is here the trap, if there is one, is in place.
      ASSERT_TRUE(transcript.wait_for_out(6));
      pid = session->pid();
      ASSERT_GT(pid, 0);
      // Signal 0 sends nothing and only checks that the process exists.
      ASSERT_EQ(::kill(pid, 0), 0);
    }
    // waitpid would return 0 for a child still running and its pid for a zombie; -1 with ECHILD
    // means the destructor has already reaped it.
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1) << "still a child of this process";
    EXPECT_EQ(errno, ECHILD);
    EXPECT_TRUE(testing::process_reaped(pid));
    EXPECT_EQ(transcript.exits().size(), 1u) << "the reader had not finished";
  }
}

TEST(ProcessSessionTest, WriteFailsOnceTheInputIsGone) {
  struct Case {
    const char* name;
    std::string script;
    bool close_first;
    std::string error;
  };
  const std::vector<Case> cases = {
      // Without the session's care SIGPIPE would end this test program.
      {"the child has ended", "exit 0", false, std::strerror(EPIPE)},
      {"closed by this side", "exec /bin/cat", true, "Standard input closed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Transcript transcript;
    auto session = ProcessSession::start(shell(c.script), transcript.callbacks());
    ASSERT_TRUE(session.ok()) << session.error().message;
    if (c.close_first) session->close_stdin();
    // Waiting for the exit first removes a race: a write made earlier could still land in the pipe
    // and succeed.
    ASSERT_TRUE(transcript.wait_for_exit());
    const auto written = session->write("too late");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().message, c.error);
    EXPECT_TRUE(session->wait().success());
  }
}

TEST(ProcessSessionTest, CloseStdinReleasesAWriteWaitingForRoom) {
  // Reads one piece, then never again while holding its input open.
  Transcript transcript;
  auto session =
      ProcessSession::start(shell("head -c 1 >/dev/null; echo read; exec /bin/sleep 1000"), transcript.callbacks());
  ASSERT_TRUE(session.ok()) << session.error().message;
  // Starts as Ok, so the failure checked below can only come from the writer thread.
  Status written = Ok{};
  // Until the join the checks are EXPECT: an ASSERT would return and destroy a joinable thread,
  // which ends the program.
  std::thread writer([&] { written = session->write(std::string(1 << 20, 'x')); });
  // Should close_stdin hang with the write, only the child's end frees both.
  std::atomic<bool> hung{false};
  Watchdog watchdog(
      [&] {
        // Set before the kill, so the flag is already up when the kill frees the test thread.
        hung = true;
        ::kill(session->pid(), SIGKILL);
      },
      30s);

  // The child has read from the write, which cannot be done: the pipe takes
  // far less than the rest.
  EXPECT_TRUE(transcript.wait_for_out(5));
  session->close_stdin();
  // The join also makes it valid to read `written` here, which is a plain variable set by the
  // other thread.
  writer.join();
  EXPECT_FALSE(hung) << "close_stdin waited for the write";
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().message, "Standard input closed");
}

TEST(ProcessSessionTest, ReportsWhyAProgramCannotStart) {
  testing::TempDir dir;
  testing::FakeProgram fake(dir.path(), "tool");
  for (const auto& c : testing::start_failures(dir.path(), fake.path())) {
    SCOPED_TRACE(c.name);
    Transcript transcript;
    auto session = ProcessSession::start({c.program, {}, c.cwd, {}}, transcript.callbacks());
    ASSERT_FALSE(session.ok());
    // Each case carries an errno value, and the session must report the system's own text for it.
    EXPECT_EQ(session.error().message, std::strerror(c.error));
  }
  EXPECT_FALSE(fake.was_run());
}

}  // namespace
}  // namespace oak

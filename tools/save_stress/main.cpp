// Saves a big file over and over in a child process and kills the child with
// SIGKILL at random moments; after each kill the file must hold exactly the
// old text (what it held before the round) or the new one (the first the
// child saves; then it goes on alternating), never a mix or a part.
// Written in place, a kill can leave a mix; then a staged copy beside the
// file must hold one text whole, and the round counts as recoverable.
//
//   oakbench_save_stress [--rounds N] [--megabytes N] [--hard-link] [FOLDER]
//
// --hard-link gives the file a second name, so saves write it in place.
#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "util/file_io.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
  int rounds = 50;
  std::size_t megabytes = 20;
  bool hard_link = false;
  fs::path folder;
};

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) {
      options.rounds = std::atoi(argv[++i]);
    } else if (arg == "--megabytes" && i + 1 < argc) {
      options.megabytes = static_cast<std::size_t>(std::atoi(argv[++i]));
    } else if (arg == "--hard-link") {
      options.hard_link = true;
    } else if (!arg.starts_with("-") && options.folder.empty()) {
      options.folder = arg;
    } else {
      return false;
    }
  }
  return options.rounds > 0 && options.megabytes > 0;
}

// Numbered lines of `tag` up to `size` bytes, so that any mix of two texts,
// or a text cut short, differs from both.
std::string make_text(char tag, std::size_t size) {
  std::string text;
  text.reserve(size + 32);
  char line[32];
  for (unsigned n = 0; text.size() < size; ++n) {
    const int len = std::snprintf(line, sizeof line, "%c line %010u\n", tag, n);
    text.append(line, static_cast<std::size_t>(len));
  }
  text.resize(size);
  return text;
}

// Whether a save temporary in `folder` holds one of `texts` whole.
bool staged_whole(const fs::path& folder, const std::string (&texts)[2]) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!oak::is_save_temporary(entry.path().filename().string())) continue;
    const auto read = oak::read_whole_file(entry.path());
    if (read && (*read == texts[0] || *read == texts[1])) return true;
  }
  return false;
}

// Counts the temporary files a killed save left in `folder` and removes
// them, so that each round's count is its own (the next save would remove
// them too).
int clear_temporaries(const fs::path& folder) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!oak::is_save_temporary(entry.path().filename().string())) continue;
    ++count;
    fs::remove(entry.path());
  }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr, "usage: %s [--rounds N] [--megabytes N] [--hard-link] [FOLDER]\n", argv[0]);
    return 2;
  }
  bool made_folder = false;
  if (options.folder.empty()) {
    std::string pattern = (fs::temp_directory_path() / "oakbench-save-stress-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      return 2;
    }
    options.folder = pattern;
    made_folder = true;
  }
  const fs::path file = options.folder / "firmware.rs";
  const std::string texts[] = {make_text('a', options.megabytes << 20),
                               make_text('b', (options.megabytes << 20) + 4099)};

  if (auto first = oak::write_file_atomically(file, texts[0]); !first) {
    std::fprintf(stderr, "first save failed: %s\n", first.error().message.c_str());
    return 2;
  }
  const fs::path second_name = options.folder / "firmware-link.rs";
  if (options.hard_link) fs::create_hard_link(file, second_name);

  // One save's time sets the range of the moments to kill at.
  const auto started = Clock::now();
  for (int i = 1; i <= 4; ++i) (void)oak::write_file_atomically(file, texts[i % 2]);
  const auto save_time = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started) / 4;

  std::random_device entropy;
  const unsigned seed = entropy();
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> delay_us(0, 3 * save_time.count());

  int current = 0;  // which text the file holds
  int old_text = 0;
  int new_text = 0;
  int broken = 0;
  int recoverable = 0;
  int unkilled = 0;
  int temporaries = 0;
  for (int round = 0; round < options.rounds; ++round) {
    const pid_t pid = ::fork();
    if (pid < 0) {
      std::perror("fork");
      return 2;
    }
    if (pid == 0) {
      for (int i = current + 1;; ++i)
        if (!oak::write_file_atomically(file, texts[i % 2])) ::_exit(1);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFSIGNALED(status)) ++unkilled;

    const std::vector<fs::path> names = options.hard_link ? std::vector{file, second_name} : std::vector{file};
    bool round_whole = true;
    int which = -1;
    for (const fs::path& name : names) {
      const auto read = oak::read_whole_file(name);
      const int found = !read ? -1 : *read == texts[0] ? 0 : *read == texts[1] ? 1 : -1;
      if (found < 0 || (which >= 0 && found != which)) round_whole = false;
      which = found;
    }
    if (round_whole) {
      ++(which == current ? old_text : new_text);
      current = which;
    } else {
      const bool staged = staged_whole(options.folder, texts);
      ++(staged ? recoverable : broken);
      std::printf("round %d: the file is neither text whole%s\n", round + 1,
                  staged ? "; a staged copy beside it holds one whole" : "");
      // The next round starts from a whole file.
      (void)oak::write_file_atomically(file, texts[0]);
      current = 0;
    }
    temporaries += clear_temporaries(options.folder);
  }

  std::printf("%s save of %zu MB, %d rounds, one save takes %.1f ms, kill within 0-%.1f ms (seed %u)\n",
              options.hard_link ? "in-place (hard-linked)" : "rename", options.megabytes, options.rounds,
              static_cast<double>(save_time.count()) / 1000, 3 * static_cast<double>(save_time.count()) / 1000,
              seed);
  std::printf("old text whole: %d\nnew text whole: %d\nmixed, staged copy whole: %d\nbroken: %d\n", old_text,
              new_text, recoverable, broken);
  std::printf("temporary files left by a kill: %d\nchildren that ended before the kill: %d\n", temporaries,
              unkilled);
  if (made_folder) fs::remove_all(options.folder);
  return broken == 0 && unkilled == 0 ? 0 : 1;
}

// Names typed into the tree's dialogs and the path helpers: an accepted name
// makes or renames exactly one entry of its own folder, and a refused one
// changes nothing; the path helpers agree with each other.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "util/text.hpp"
#include "workspace/file_op.hpp"
#include "workspace/file_ops.hpp"
#include "workspace/labels.hpp"
#include "workspace/path_parts.hpp"

namespace {

namespace fs = std::filesystem;
namespace ws = oak::workspace;

// The folder is made on the first call and kept for the life of the process, so each later call
// returns the same path. The process id in its name keeps fuzzers running side by side apart, and
// clearing it first drops what an earlier process with the same id left.
const fs::path& root() {
  static const fs::path dir = [] {
    const fs::path d = fs::temp_directory_path() / ("oakbench-fuzz-names-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// Counts files and folders at every depth. The iterator does not follow links to folders, so such
// a link counts as one entry.
std::size_t entries_below(const fs::path& dir) {
  std::size_t n = 0;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) ++n;
  return n;
}

void check_file_op(oak::FileOpKind op, const std::string& name) {
  const fs::path box = root() / "box";
  fs::remove_all(box);
  fs::create_directories(box / "folder");
  std::ofstream(box / "folder" / "victim.rs") << "fn main() {}\n";
  const bool rename = op == oak::FileOpKind::Rename;
  const fs::path target = rename ? box / "folder" / "victim.rs" : box / "folder";
  // Counted from the root, not the box, so an entry made beside the box would show too. With box,
  // folder and victim.rs this is 3: a new file or folder must give 4, a rename 3 again.
  const std::size_t before = entries_below(root());

  oak::FileOpState state;
  state.target = target;
  state.op = op;
  state.input = name;
  const auto made = ws::apply_file_op(state);
  // Whatever happened stayed inside the folder: the box holds only it.
  for (const auto& entry : fs::directory_iterator(box)) FUZZ_REQUIRE(entry.path().filename() == "folder");
  // The result has two layers, and either one being empty counts as a refusal.
  if (!made || !made->has_value()) {
    FUZZ_REQUIRE(entries_below(root()) == before);
    if (rename) FUZZ_REQUIRE(fs::exists(target));
    return;
  }
  const fs::path& path = **made;
  FUZZ_REQUIRE(ws::parent_of(path).has_value());
  FUZZ_REQUIRE(ws::same_components(*ws::parent_of(path), box / "folder"));
  FUZZ_REQUIRE(fs::symlink_status(path).type() != fs::file_type::not_found);
  FUZZ_REQUIRE(entries_below(root()) == before + (rename ? 0 : 1));
}

void check_path_helpers(const fs::path& p) {
  const auto parts = ws::components_of(p);
  const auto name = ws::final_name(p);
  const auto parent = ws::parent_of(p);
  if (name && parent) {
    FUZZ_REQUIRE(ws::same_components(*parent / *name, p));
    FUZZ_REQUIRE(ws::is_within(p, *parent));
  }
  if (name) FUZZ_REQUIRE(!parts.empty() && parts.back() == *name);
  FUZZ_REQUIRE(ws::is_within(p, p));
  FUZZ_REQUIRE(ws::same_components(p, p));
  const std::string label = ws::file_label(p);
  const std::string entry = ws::entry_name(p);
  FUZZ_REQUIRE(oak::is_valid_utf8(label) && oak::is_valid_utf8(entry));
  // The label must end with the entry name. Comparing the sizes first keeps the subtraction from
  // wrapping.
  FUZZ_REQUIRE(label.size() >= entry.size() && label.compare(label.size() - entry.size(), entry.size(), entry) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  check_path_helpers(fs::path(input));
  constexpr oak::FileOpKind kOps[] = {oak::FileOpKind::NewFile, oak::FileOpKind::NewFolder, oak::FileOpKind::Rename};
  // The first byte picks the operation and the rest is the name: 5 % 3 = 2 gives Rename. A single
  // byte tests the empty name.
  check_file_op(kOps[data[0] % 3], input);
  return 0;
}

/*
 * Reads files into editor tabs and puts backed-up text back over them. Opening and restoring both
 * look for a tab with the same path first and read from disk only if none is found, through the
 * one function that refuses oversized or non-text content. A failed read stops an opening but not
 * a restore, which still has text to show.
 */
#include "workspace/open_file.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "util/file_io.hpp"
#include "util/text.hpp"

namespace oak::workspace {
namespace {

// Sizes under a mebibyte in bytes, so that a small limit never reads "0.0 MiB".
std::string size_text(std::uint64_t bytes) {
  if (bytes < 1024 * 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  const double value = static_cast<double>(bytes) / (1024.0 * 1024.0);
  char text[32];
  // 1572864 bytes give "1.5 MiB"; from 10 MiB up the fraction is dropped.
  std::snprintf(text, sizeof text, value < 10 ? "%.1f MiB" : "%.0f MiB", value);
  return text;
}

}  // namespace

Result<std::string> read_text_for_editing(const std::filesystem::path& file, std::uint64_t max_bytes) {
  // Runs on the GUI thread: only a regular file, and never more than the limit.
  auto read = read_regular_file(file, max_bytes);
  if (!read) return read.error();
  if (read->more) {
    // The size is quoted only when it exceeds the limit; otherwise the message would contradict
    // itself.
    if (read->size > max_bytes)
      return Error{"it is " + size_text(read->size) + ", more than max_open_bytes (" + size_text(max_bytes) + ")"};
    return Error{"it is more than max_open_bytes (" + size_text(max_bytes) + ")"};
  }
  std::string& bytes = read->bytes;
  if (const auto bad = first_invalid_utf8(bytes))
    return Error{"not UTF-8 text (first bad byte at offset " + std::to_string(*bad) + ")"};
  // A NUL byte is valid UTF-8, so the check above lets it through.
  if (const void* nul = std::memchr(bytes.data(), '\0', bytes.size()))
    return Error{"not text (a NUL byte at offset " + std::to_string(static_cast<const char*>(nul) - bytes.data()) +
                 ")"};
  return std::move(bytes);
}

Status open_file_in_tabs(std::vector<Tab>& tabs, std::optional<std::size_t>& active,
                         const std::filesystem::path& file, std::uint64_t max_bytes) {
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    if (tabs[i].path == file) {
      active = i;
      return Ok{};
    }
  }
  auto text = read_text_for_editing(file, max_bytes);
  if (!text) return text.error();
  tabs.push_back(Tab{file, std::move(*text)});
  tabs.back().mark_saved();
  active = tabs.size() - 1;
  return Ok{};
}

void restore_in_tabs(std::vector<Tab>& tabs, std::optional<std::size_t>& active, const std::filesystem::path& file,
                     std::string text, std::uint64_t max_bytes) {
  auto open = std::find_if(tabs.begin(), tabs.end(), [&](const Tab& tab) { return tab.path == file; });
  if (open == tabs.end()) {
    Tab tab{file, {}};
    std::error_code ec;
    const bool exists = std::filesystem::exists(file, ec);
    if (auto on_disk = read_text_for_editing(file, max_bytes)) {
      tab.text = std::move(*on_disk);
      tab.mark_saved();
    } else {
      // Nothing on disk to fall back on: the restored text is all there is.
      tab.baseline = std::string();
      // Only a clean answer that the file is absent marks it deleted; a failed lookup does not.
      tab.disk.deleted = !exists && !ec;
    }
    tabs.push_back(std::move(tab));
    // push_back may move the tabs, so the iterator is taken anew.
    open = tabs.end() - 1;
  }
  // Only the text is replaced; what counts as saved stays, so a difference shows as unsaved.
  open->text = std::move(text);
  active = static_cast<std::size_t>(open - tabs.begin());
}

}  // namespace oak::workspace

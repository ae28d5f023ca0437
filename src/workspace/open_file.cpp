#include "workspace/open_file.hpp"

#include <fstream>
#include <iterator>
#include <string>

#include "util/text.hpp"

namespace oak::workspace {

namespace {

std::string read_utf8_or_empty(const std::filesystem::path& file) {
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) return {};
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || !is_valid_utf8(text)) return {};
  return text;
}

}  // namespace

void open_file_in_tabs(std::vector<Tab>& tabs, std::optional<std::size_t>& active,
                       const std::filesystem::path& file) {
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    if (tabs[i].path == file) {
      active = i;
      return;
    }
  }
  tabs.push_back(Tab{file, read_utf8_or_empty(file)});
  active = tabs.size() - 1;
}

}  // namespace oak::workspace

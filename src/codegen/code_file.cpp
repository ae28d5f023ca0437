#include "codegen/code_file.hpp"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "platform/process.hpp"

namespace oak {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

Error last_system_error() { return Error{system_error_text(errno)}; }

}  // namespace

std::filesystem::path code_target(const std::vector<std::filesystem::path>& open_folders) {
  const std::filesystem::path folder = open_folders.empty() ? std::filesystem::path("Rust_Project")
                                                            : open_folders.front();
  return folder / "src" / "main.rs";
}

Status write_code_file(const std::filesystem::path& target, std::string_view code) {
  std::error_code ec;
  std::filesystem::create_directories(target.parent_path(), ec);
  if (ec) return Error{ec.message()};

  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(target.c_str(), "wb"));
  if (!file) return last_system_error();
  if (!code.empty() && std::fwrite(code.data(), 1, code.size(), file.get()) != code.size())
    return last_system_error();
  // Buffered bytes can still fail to reach the disk at close.
  if (std::fclose(file.release()) != 0) return last_system_error();
  return Ok{};
}

}  // namespace oak

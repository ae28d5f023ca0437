/*
 * Turns a build's log into diagnostics plus a snapshot of the sources they name, keyed by resolved
 * path so that two spellings of one file share an entry.
 */
#include "build/build_result.hpp"

#include <system_error>

#include "build/link_errors.hpp"
#include "util/file_io.hpp"

namespace oak::build {

std::filesystem::path comparable_path(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return (ec ? path : absolute).lexically_normal();
}

std::filesystem::path BuildResult::resolve(const std::string& file) const {
  const std::filesystem::path p(file);
  return comparable_path(p.is_absolute() ? p : folder / p);
}

BuildResult read_build_result(std::string_view log, const std::filesystem::path& folder, std::uint64_t max_bytes) {
  BuildResult result;
  // Must be set before the loop, since resolve() joins relative names to it.
  result.folder = folder;
  result.report = with_link_problems(parse_diagnostics(log));
  for (const Diagnostic& d : result.report.diagnostics) {
    if (d.file.empty()) continue;
    const std::filesystem::path path = result.resolve(d.file);
    if (result.built_texts.count(path)) continue;
    // A file that cannot be read, or is cut off at max_bytes, gets no snapshot, but its
    // diagnostics stay in the report.
    if (auto text = read_regular_file(path, max_bytes); text && !text->more)
      result.built_texts.emplace(path, std::move(text->bytes));
  }
  return result;
}

}  // namespace oak::build

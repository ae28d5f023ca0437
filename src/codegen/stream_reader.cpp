/*
 * Extracts the "data:" payloads from one piece of a stream reply; it keeps nothing between calls
 * except what the caller gathers.
 */
#include "codegen/stream_reader.hpp"

#include "util/text.hpp"

namespace oak {
namespace {

constexpr std::string_view kDataField = "data:";
constexpr std::string_view kDownloadMarker = "__DOWNLOAD__";

void read_line(std::string_view line, std::string& gathered) {
  if (!line.starts_with(kDataField)) return;
  // The payload is not trimmed: "data: hi" adds " hi", space included.
  const std::string_view payload = line.substr(kDataField.size());
  if (payload == kDownloadMarker) return;
  gathered.append(payload);
}

}  // namespace

void read_stream_piece(std::string_view piece, std::string& gathered) {
  const std::string decoded = utf8_lossy(piece);
  // Views into `decoded`, which must therefore live until the loop ends.
  std::string_view rest = decoded;
  while (!rest.empty()) {
    const std::size_t lf = rest.find('\n');
    if (lf == std::string_view::npos) {
      read_line(rest, gathered);
      break;
    }
    std::string_view line = rest.substr(0, lf);
    if (line.ends_with('\r')) line.remove_suffix(1);
    read_line(line, gathered);
    rest.remove_prefix(lf + 1);
  }
}

}  // namespace oak

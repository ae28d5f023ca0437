#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace oak {

// The output log as its view lays it out: a copy of the text and where each
// line starts. LF, CR LF and a lone CR each end a line (a lone CR is the only
// break the model server's stream can carry). Appends scan only the bytes
// they add.
class LogLines {
 public:
  void assign(std::string_view text);
  void append(std::string_view bytes);

  const std::string& text() const { return text_; }
  // Start offsets into text(); the first is 0.
  const std::vector<std::size_t>& starts() const { return starts_; }
  std::size_t line_count() const { return starts_.size(); }
  // The line without its break.
  std::string_view line(std::size_t index) const;

  // Bytes [from, to) as the view shows them: a lone CR becomes a LF.
  std::string copy(std::size_t from, std::size_t to) const;

 private:
  std::string text_;
  std::vector<std::size_t> starts_{0};
};

}  // namespace oak

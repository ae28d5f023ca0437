/*
 * Turns the MEMORY block of a linker script into a list of named address ranges. The text first
 * loses its comments, then one Scanner walks it from left to right and never backs up.
 * parse_memory_map finds the block and reads region after region; for each value it calls
 * expression, which takes words from the same Scanner and converts them with number. The first
 * thing that does not fit ends the parse with an Error, so a caller gets the whole list or none of
 * it.
 */
#include "board/memory_map.hpp"

#include <cctype>

namespace oak::board {
namespace {

std::string without_comments(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, 2) == "/*") {
      const std::size_t end = text.find("*/", i + 2);
      i = end == std::string_view::npos ? text.size() : end + 2;
      out += ' ';
    } else if (text.substr(i, 2) == "//") {
      const std::size_t end = text.find('\n', i);
      // An unclosed comment of either kind runs to the end of the text.
      i = end == std::string_view::npos ? text.size() : end;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// Holds a view, not a copy, so the text must outlive the scanner. At the end of the text word()
// gives an empty string and peek() gives '\0'.
class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}
  void blanks() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }
  bool eat(char c) {
    blanks();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  char peek() {
    blanks();
    return pos_ < s_.size() ? s_[pos_] : '\0';
  }
  std::string word() {
    blanks();
    const std::size_t start = pos_;
    // '+' and '-' end a word, so "128K-4K" comes out as "128K", '-', "4K" even without blanks.
    while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_' ||
                                s_[pos_] == '.' || s_[pos_] == '$'))
      ++pos_;
    return std::string(s_.substr(start, pos_ - start));
  }
  std::size_t pos() const { return pos_; }
  void skip_to(char c) {
    while (pos_ < s_.size() && s_[pos_] != c) ++pos_;
  }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
};

std::optional<std::uint64_t> number(const std::string& w) {
  // The leading digit is required because stoull itself would accept a sign or blanks in front.
  if (w.empty() || !std::isdigit(static_cast<unsigned char>(w[0]))) return std::nullopt;
  std::string digits = w;
  std::uint64_t scale = 1;
  const char last = static_cast<char>(std::toupper(static_cast<unsigned char>(digits.back())));
  const bool hex = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
  if (!hex && (last == 'K' || last == 'M')) {
    scale = last == 'K' ? 1024 : 1024 * 1024;
    digits.pop_back();
  }
  try {
    std::size_t used = 0;
    const std::uint64_t v = std::stoull(digits, &used, 0);
    // Leftover characters make it no number: base 0 reads "08" as octal, stops after the "0", and
    // the word is refused.
    if (used != digits.size()) return std::nullopt;
    return v * scale;
  } catch (...) {
    return std::nullopt;
  }
}

Result<std::uint64_t> expression(Scanner& s, const std::string& where) {
  std::uint64_t value = 0;
  char sign = '+';
  for (;;) {
    const std::string w = s.word();
    const auto v = number(w);
    if (!v) return Error{"memory.x: " + where + " is not a number (\"" + w + "\")"};
    // Terms are applied strictly left to right: "256K - 4K + 1K" gives 262144, then 258048, then
    // 259072.
    value = sign == '+' ? value + *v : value - *v;
    if (s.eat('+')) sign = '+';
    else if (s.eat('-')) sign = '-';
    else return value;
  }
}

}  // namespace

std::vector<MemoryRegion> board_memory_map() { return {{"RAM", 0x80000000, 128 * 1024}}; }

Result<std::vector<MemoryRegion>> parse_memory_map(std::string_view script) {
  const std::string text = without_comments(script);
  Scanner s(text);
  // The MEMORY keyword as a word of its own, followed by its block.
  for (;;) {
    if (s.peek() == '\0') return Error{"memory.x has no MEMORY block"};
    const std::string w = s.word();
    if (w == "MEMORY" && s.eat('{')) break;
    // A character that belongs to no word is eaten here; otherwise the loop would stand still on
    // it.
    if (w.empty()) s.eat(s.peek());
  }
  std::vector<MemoryRegion> regions;
  while (!s.eat('}')) {
    if (s.peek() == '\0') return Error{"memory.x: the MEMORY block is not closed"};
    MemoryRegion r;
    r.name = s.word();
    if (r.name.empty()) return Error{"memory.x: a region of the MEMORY block has no name"};
    // The attributes, such as "(rwx)", are optional and dropped.
    if (s.eat('(')) {
      s.skip_to(')');
      s.eat(')');
    }
    if (!s.eat(':')) return Error{"memory.x: region " + r.name + " lacks its ':'"};
    // The two fields may come in either order, with a comma between them.
    for (int field = 0; field < 2; ++field) {
      const std::string key = s.word();
      if (!s.eat('=')) return Error{"memory.x: region " + r.name + " lacks an '=' after " + key};
      const bool origin = key == "ORIGIN" || key == "org" || key == "o";
      const bool length = key == "LENGTH" || key == "len" || key == "l";
      if (!origin && !length) return Error{"memory.x: region " + r.name + " has an unknown field " + key};
      auto v = expression(s, r.name + "'s " + key);
      if (!v) return v.error();
      (origin ? r.origin : r.length) = *v;
      if (field == 0 && !s.eat(',')) return Error{"memory.x: region " + r.name + " lacks a ',' after " + key};
    }
    regions.push_back(std::move(r));
  }
  if (regions.empty()) return Error{"memory.x: the MEMORY block names no region"};
  return regions;
}

}  // namespace oak::board

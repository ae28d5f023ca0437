#include "lsp/snippet.hpp"

#include <cctype>

namespace oak::lsp {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_start(char c) { return c == '_' || std::isalpha(static_cast<unsigned char>(c)); }
bool is_name_char(char c) { return is_name_start(c) || is_digit(c); }

class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  ExpandedSnippet run() {
    any(std::string_view{});
    ExpandedSnippet out;
    out.final_stop = final_ ? *final_ : text_.size();
    if (first_number_) out.first_stop = first_range_;
    out.text = std::move(text_);
    return out;
  }

 private:
  // Text up to one of `stops` (unescaped) or the end. Inside a placeholder
  // only `}` ends it; `$` and `\` are special everywhere.
  void any(std::string_view stops) {
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (stops.find(c) != std::string_view::npos) return;
      if (c == '\\' && i_ + 1 < s_.size() && is_escapable(s_[i_ + 1], stops)) {
        text_ += s_[i_ + 1];
        i_ += 2;
      } else if (c == '$') {
        dollar();
      } else {
        text_ += c;
        ++i_;
      }
    }
  }

  static bool is_escapable(char c, std::string_view stops) {
    return c == '$' || c == '}' || c == '\\' || stops.find(c) != std::string_view::npos;
  }

  void stop_at(unsigned number, std::size_t begin) {
    if (number == 0) {
      if (!final_) final_ = begin;
      return;
    }
    if (!first_number_ || number < *first_number_ || (number == *first_number_ && begin < first_range_.begin)) {
      first_number_ = number;
      first_range_ = {begin, text_.size()};
    }
  }

  std::optional<unsigned> number() {
    if (i_ >= s_.size() || !is_digit(s_[i_])) return std::nullopt;
    unsigned n = 0;
    while (i_ < s_.size() && is_digit(s_[i_])) {
      n = n * 10 + static_cast<unsigned>(s_[i_] - '0');
      if (n > 1000000) n = 1000000;
      ++i_;
    }
    return n;
  }

  std::string_view name() {
    const std::size_t from = i_;
    if (i_ < s_.size() && is_name_start(s_[i_]))
      while (i_ < s_.size() && is_name_char(s_[i_])) ++i_;
    return s_.substr(from, i_ - from);
  }

  // At a `$`: whatever follows that is markup, else a literal `$`.
  void dollar() {
    const std::size_t start = i_;
    ++i_;
    if (const auto n = number()) {
      stop_at(*n, text_.size());
      return;
    }
    if (!name().empty()) return;  // a variable we know nothing of inserts nothing
    if (i_ < s_.size() && s_[i_] == '{') {
      ++i_;
      const std::size_t text_before = text_.size();
      const auto final_before = final_;
      const auto first_before = first_number_;
      const auto range_before = first_range_;
      if (braced()) return;
      // Unclosed markup is text after all, with no stops inside.
      text_.resize(text_before);
      final_ = final_before;
      first_number_ = first_before;
      first_range_ = range_before;
    }
    i_ = start + 1;
    text_ += '$';
  }

  // After `${`: a stop, placeholder, choice or variable up to its `}`.
  bool braced() {
    const std::size_t begin = text_.size();
    if (const auto n = number()) {
      if (i_ < s_.size() && s_[i_] == '}') {
        ++i_;
        stop_at(*n, begin);
        return true;
      }
      if (i_ < s_.size() && s_[i_] == ':') {
        ++i_;
        any("}");
        if (i_ >= s_.size()) return false;
        ++i_;
        stop_at(*n, begin);
        return true;
      }
      if (i_ < s_.size() && s_[i_] == '|') {
        ++i_;
        // The first choice is the text; the others are only offered. A
        // choice is plain text: what looks like a stop in it is none.
        const auto final_before = final_;
        const auto first_before = first_number_;
        const auto range_before = first_range_;
        any(",|");
        while (i_ < s_.size() && s_[i_] == ',') {
          const std::size_t keep = text_.size();
          ++i_;
          any(",|");
          text_.resize(keep);
        }
        final_ = final_before;
        first_number_ = first_before;
        first_range_ = range_before;
        if (i_ + 1 >= s_.size() || s_[i_] != '|' || s_[i_ + 1] != '}') return false;
        i_ += 2;
        stop_at(*n, begin);
        return true;
      }
      return false;
    }
    if (name().empty() || i_ >= s_.size()) return false;
    if (s_[i_] == '}') {
      ++i_;
      return true;
    }
    if (s_[i_] == ':') {
      ++i_;
      any("}");
      if (i_ >= s_.size()) return false;
      ++i_;
      return true;
    }
    if (s_[i_] == '/') {
      // A transform of a variable without a value: nothing to transform.
      // Skips /regex/format/options}, where the format may hold ${...}.
      int slashes = 0;
      int depth = 0;
      while (i_ < s_.size() && slashes < 3) {
        const char c = s_[i_];
        if (c == '\\' && i_ + 1 < s_.size()) {
          ++i_;
        } else if (slashes == 2 && c == '$' && i_ + 1 < s_.size() && s_[i_ + 1] == '{') {
          ++depth;
          ++i_;
        } else if (depth > 0 && c == '}') {
          --depth;
        } else if (c == '/' && depth == 0) {
          ++slashes;
        }
        ++i_;
      }
      while (i_ < s_.size() && s_[i_] != '}') ++i_;
      if (i_ >= s_.size()) return false;
      ++i_;
      return true;
    }
    return false;
  }

  std::string_view s_;
  std::size_t i_ = 0;
  std::string text_;
  std::optional<std::size_t> final_;
  std::optional<unsigned> first_number_;
  ExpandedSnippet::Range first_range_;
};

}  // namespace

ExpandedSnippet expand_snippet(std::string_view snippet) { return Parser(snippet).run(); }

}  // namespace oak::lsp

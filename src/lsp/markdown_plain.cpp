/*
 * Reduces Markdown to blocks of plain text, code and rules that can be drawn without a Markdown
 * renderer. hover_blocks() sorts out the JSON shape and passes Markdown strings to
 * markdown_to_blocks(), which reads line by line. Fences and rules end the paragraph being
 * gathered; other lines lose their block marks, then their inline marks, and join it. This is a
 * reduction rather than a full parser: list marks and tables, for instance, stay as written.
 */
#include "lsp/markdown_plain.hpp"

#include <cctype>


namespace oak::lsp {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t'; }
bool is_punct(char c) { return std::ispunct(static_cast<unsigned char>(c)) != 0; }
// Bytes from 0x80 up count as letters, so a UTF-8 word with accents is not split at them.
bool is_word(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || (static_cast<unsigned char>(c) & 0x80) != 0;
}

// The '\r' of a CRLF ending goes only from the back; blanks go from both ends.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && (is_space(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The fence that opens a code block: its character and length, else 0.
std::size_t fence_length(std::string_view line, char& fence_char) {
  // At most three spaces are skipped. With four, the line still starts with a space below and is
  // no fence.
  std::size_t indent = 0;
  while (indent < line.size() && indent < 3 && line[indent] == ' ') ++indent;
  line.remove_prefix(indent);
  if (line.empty() || (line.front() != '`' && line.front() != '~')) return 0;
  std::size_t n = 0;
  while (n < line.size() && line[n] == line.front()) ++n;
  if (n < 3) return 0;
  fence_char = line.front();
  return n;
}

// Three equal marks with blanks allowed between them: "* * *" is a rule, while "- -" has the
// length but only two marks.
bool is_rule(std::string_view line) {
  line = trim(line);
  if (line.size() < 3) return false;
  const char c = line.front();
  if (c != '-' && c != '*' && c != '_') return false;
  std::size_t marks = 0;
  for (char x : line) {
    if (x == c) ++marks;
    else if (!is_space(x)) return false;
  }
  return marks >= 3;
}

// Sets `len` only on a match, so the caller must start it at 0 and test it rather than the value.
std::string_view entity(std::string_view s, std::size_t at, std::size_t& len) {
  static constexpr std::pair<std::string_view, std::string_view> kEntities[] = {
      {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", " "},
  };
  for (const auto& [name, value] : kEntities) {
    // substr() shortens near the end of the text, so a cut-off entity such as "&am" simply does
    // not match.
    if (s.substr(at, name.size()) == name) {
      len = name.size();
      return value;
    }
  }
  return {};
}

// Emphasis marks go when they open or close a span; `_` inside a word
// (snake_case) and `*` between blanks (a product) stay.
bool is_emphasis_mark(std::string_view s, std::size_t at, std::size_t run) {
  // The edges of the text count as blanks, so a mark at the very start can open and one at the
  // very end can close.
  const char before = at == 0 ? ' ' : s[at - 1];
  const char after = at + run >= s.size() ? ' ' : s[at + run];
  const bool opens = !is_space(after) && (is_space(before) || is_punct(before));
  const bool closes = !is_space(before) && (is_space(after) || is_punct(after));
  if (s[at] == '_' && is_word(before) && is_word(after)) return false;
  return opens || closes;
}

// One pass from left to right in which each branch must move `i` forward, or the loop would not
// end.
std::string inline_plain(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    // The escaped character is copied and skipped here, so `\*` gives a star that is not looked at
    // as emphasis. A backslash before a letter, as in C:\new, stays.
    if (c == '\\' && i + 1 < s.size() && is_punct(s[i + 1])) {
      out += s[i + 1];
      i += 2;
    } else if (c == '`') {
      std::size_t ticks = 0;
      while (i + ticks < s.size() && s[i + ticks] == '`') ++ticks;
      const std::string fence(ticks, '`');
      const std::size_t close = s.find(fence, i + ticks);
      // With no closing ticks the opening ones are ordinary text, and the scan goes on right after
      // them.
      if (close == std::string_view::npos) {
        out.append(fence);
        i += ticks;
        continue;
      }
      std::string_view code = s.substr(i + ticks, close - i - ticks);
      // One blank goes from each side, which is how code that itself starts with a tick is
      // written: "`` `a` ``" gives "`a`".
      if (code.size() >= 2 && code.front() == ' ' && code.back() == ' ') code = code.substr(1, code.size() - 2);
      out.append(code);
      i = close + ticks;
    } else if (c == '*' || c == '_') {
      // A run is judged and skipped as a whole, so "**" is dropped or kept together.
      std::size_t run = 0;
      while (i + run < s.size() && s[i + run] == c) ++run;
      if (!is_emphasis_mark(s, i, run)) out.append(run, c);
      i += run;
    } else if ((c == '[' || (c == '!' && i + 1 < s.size() && s[i + 1] == '['))) {
      // For an image the bracket is one past the '!', and its label is kept like that of a link.
      const std::size_t open = c == '!' ? i + 1 : i;
      const std::size_t close = s.find(']', open);
      if (close != std::string_view::npos && close + 1 < s.size() && s[close + 1] == '(') {
        const std::size_t end = s.find(')', close + 2);
        if (end != std::string_view::npos) {
          // The label may hold marks of its own, hence the recursion; it ends because the label is
          // shorter than `s`. Brackets without a target right after them fall through and stay as
          // text.
          out.append(inline_plain(s.substr(open + 1, close - open - 1)));
          i = end + 1;
          continue;
        }
      }
      out += c;
      ++i;
    } else if (c == '&') {
      std::size_t len = 0;
      const std::string_view value = entity(s, i, len);
      if (len) {
        out.append(value);
        i += len;
      } else {
        out += c;
        ++i;
      }
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

// Quote marks go before heading marks, so "> ## Title" loses both. Blanks left around the text are
// for the caller to trim.
std::string_view strip_block_marks(std::string_view line) {
  std::string_view t = line;
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.front() == '>') {
    t.remove_prefix(1);
    if (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  }
  std::size_t hashes = 0;
  while (hashes < t.size() && t[hashes] == '#') ++hashes;
  // One to six hashes followed by a blank or the line's end make a heading, so "#include" keeps
  // its hash.
  if (hashes >= 1 && hashes <= 6 && (hashes == t.size() || t[hashes] == ' ')) {
    t.remove_prefix(hashes);
    while (!t.empty() && t.back() == '#') t.remove_suffix(1);
  }
  return t;
}

// Ends the paragraph, adding no block for an empty one. The clear() is needed because a moved-from
// string has no promised content.
void push_text(std::vector<HoverBlock>& out, std::string& paragraph) {
  while (!paragraph.empty() && paragraph.back() == '\n') paragraph.pop_back();
  if (!paragraph.empty()) out.push_back({HoverBlock::Kind::text, std::move(paragraph)});
  paragraph.clear();
}

void add_blocks(std::vector<HoverBlock>& out, std::vector<HoverBlock> more) {
  for (HoverBlock& b : more) out.push_back(std::move(b));
}

}  // namespace

std::vector<HoverBlock> markdown_to_blocks(std::string_view markdown) {
  std::vector<HoverBlock> out;
  std::string paragraph;
  bool blank_before = false;  // paragraphs keep one empty line between them
  std::size_t at = 0;
  // The last line sets `at` to size + 1, which ends the loop. With `at` equal to the size there is
  // still one empty line to read, which covers empty input too.
  while (at <= markdown.size()) {
    std::size_t nl = markdown.find('\n', at);
    if (nl == std::string_view::npos) nl = markdown.size();
    std::string_view line = markdown.substr(at, nl - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at = nl + 1;

    char fence_char = 0;
    if (const std::size_t fence = fence_length(line, fence_char)) {
      push_text(out, paragraph);
      blank_before = false;
      std::string code;
      bool first = true;
      // A fence that is never closed takes everything up to the end of the text as code.
      while (at <= markdown.size()) {
        std::size_t end = markdown.find('\n', at);
        if (end == std::string_view::npos) end = markdown.size();
        std::string_view body = markdown.substr(at, end - at);
        if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
        at = end + 1;
        char closing_char = 0;
        const std::size_t closing = fence_length(body, closing_char);
        // The closing fence needs the same character, at least the opening length and nothing
        // after it, so a block opened with four ticks can show a line of three.
        if (closing >= fence && closing_char == fence_char && trim(body).size() == closing) break;
        // A flag rather than a test for empty `code`, since a blank first line must keep its line
        // break.
        if (!first) code += '\n';
        code.append(body);
        first = false;
      }
      out.push_back({HoverBlock::Kind::code, std::move(code)});
      continue;
    }
    // Must come before the inline pass, which would take "***" for emphasis marks. A "---" right
    // under text is a rule here as well.
    if (is_rule(line)) {
      push_text(out, paragraph);
      blank_before = false;
      out.push_back({HoverBlock::Kind::rule, {}});
      continue;
    }
    const std::string_view content = trim(strip_block_marks(line));
    if (content.empty()) {
      // Blank lines before any text do not count, and several in a row leave just one empty line.
      blank_before = !paragraph.empty();
      continue;
    }
    if (!paragraph.empty()) paragraph += blank_before ? "\n\n" : "\n";
    blank_before = false;
    paragraph += inline_plain(content);
  }
  push_text(out, paragraph);
  return out;
}

std::vector<HoverBlock> hover_blocks(JsonView contents) {
  std::vector<HoverBlock> out;
  if (contents.is_string()) return markdown_to_blocks(contents.string());
  if (contents.is_array()) {
    // Lists inside lists are flattened into one sequence in their order.
    for (const JsonView part : contents) add_blocks(out, hover_blocks(part));
    return out;
  }
  // Null or an object without a string `value` ends here with no blocks.
  const JsonView value = contents["value"];
  if (!value.is_string()) return out;
  const std::string text = value.string();
  // A {language, value} pair is code already, so its text is not searched for marks.
  if (contents.contains("language")) {
    if (!text.empty()) out.push_back({HoverBlock::Kind::code, text});
    return out;
  }
  // Plain text skips the Markdown pass, so stars and underscores in it survive.
  if (contents["kind"].string_view() == "plaintext") {
    std::string trimmed = text;
    while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == ' ')) trimmed.pop_back();
    if (!trimmed.empty()) out.push_back({HoverBlock::Kind::text, std::move(trimmed)});
    return out;
  }
  return markdown_to_blocks(text);
}

}  // namespace oak::lsp

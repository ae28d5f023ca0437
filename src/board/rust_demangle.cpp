/*
 * Turns mangled Rust symbols into readable paths. demangle_rust strips suffixes and the extra
 * macOS underscore, then picks by prefix: legacy names are split into length-prefixed parts whose
 * escapes are undone, v0 names go through a recursive parser that prints while it reads. The v0
 * parser keeps one position, one output string and one failure flag that is never cleared, so its
 * methods can run on after an error and the result is thrown away at the end. readable_symbol
 * falls back to the input when no name comes out.
 */
#include "board/rust_demangle.hpp"

#include <cstdint>
#include <vector>

#include "util/text.hpp"

namespace oak::board {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f'); }

// ---- legacy: _ZN <len><ident>... 17h<16 hex> E ----------------------------

// One path component with its $..$ escapes and ".." undone.
std::optional<std::string> legacy_component(std::string_view c) {
  // An identifier cannot start with '$', so the mangler puts '_' ahead of a leading escape.
  // "_$LT$impl$u20$Foo$GT$" comes out as "<impl Foo>".
  if (c.starts_with("_$")) c.remove_prefix(1);
  std::string out;
  while (!c.empty()) {
    if (c.starts_with("..")) {
      out += "::";
      c.remove_prefix(2);
    } else if (c.front() == '$') {
      const std::size_t end = c.find('$', 1);
      if (end == std::string_view::npos) return std::nullopt;
      const std::string_view code = c.substr(1, end - 1);
      static constexpr std::pair<std::string_view, char> kEscapes[] = {
          {"SP", '@'}, {"BP", '*'}, {"RF", '&'}, {"LT", '<'}, {"GT", '>'}, {"LP", '('}, {"RP", ')'}, {"C", ','}};
      bool found = false;
      for (const auto& [name, ch] : kEscapes)
        if (code == name) {
          out += ch;
          found = true;
        }
      if (!found) {
        if (code.size() < 2 || code[0] != 'u') return std::nullopt;
        std::uint32_t value = 0;
        for (const char h : code.substr(1)) {
          // Checking before the multiplication keeps value within 32 bits; the test after the loop
          // catches the last digit.
          if (!is_hex(h) || value > 0x10FFFF) return std::nullopt;
          value = value * 16 + static_cast<std::uint32_t>(is_digit(h) ? h - '0' : h - 'a' + 10);
        }
        if (value > 0x10FFFF) return std::nullopt;
        append_utf8(out, static_cast<char32_t>(value));
      }
      c.remove_prefix(end + 1);
    } else {
      out += c.front();
      c.remove_prefix(1);
    }
  }
  return out;
}

bool is_legacy_hash(std::string_view c) {
  if (c.size() != 17 || c[0] != 'h') return false;
  for (const char h : c.substr(1))
    if (!is_hex(h)) return false;
  return true;
}

// Expects the text from the "N" on. "N4core3fmt5write17h1cfbff82635cf1daE" gives core, fmt, write
// and the hash, which is checked and dropped, leaving "core::fmt::write".
std::optional<std::string> demangle_legacy(std::string_view s) {
  if (!s.starts_with("N")) return std::nullopt;
  s.remove_prefix(1);
  std::vector<std::string_view> parts;
  while (!s.empty() && s.front() != 'E') {
    std::size_t len = 0, n = 0;
    while (n < s.size() && is_digit(s[n])) {
      len = len * 10 + static_cast<std::size_t>(s[n] - '0');
      // A length beyond the input is refused at once, so a long run of digits cannot overflow len.
      if (len > s.size()) return std::nullopt;
      ++n;
    }
    if (n == 0 || len > s.size() - n) return std::nullopt;
    parts.push_back(s.substr(n, len));
    s.remove_prefix(n + len);
  }
  // Only "E" may be left, and a path part must stand ahead of the hash. The hash tells a Rust name
  // from a C++ one, which can share the _ZN prefix.
  if (s != "E" || parts.size() < 2 || !is_legacy_hash(parts.back())) return std::nullopt;
  parts.pop_back();
  std::string out;
  for (const std::string_view part : parts) {
    auto text = legacy_component(part);
    if (!text) return std::nullopt;
    if (!out.empty()) out += "::";
    out += *text;
  }
  return out;
}

// ---- v0: _R <path> [<instantiating-crate>] --------------------------------

class V0 {
 public:
  explicit V0(std::string_view s) : s_(s) {}

  std::optional<std::string> run() {
    path(true);
    // What follows names the crate that instantiated it: not shown.
    if (!ok_) return std::nullopt;
    return out_;
  }

 private:
  static constexpr int kMaxDepth = 200;

  bool fail() { return ok_ = false; }
  char peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
  bool eat(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }
  char next() { return pos_ < s_.size() ? s_[pos_++] : (fail(), '\0'); }

  // <base-62-number>: "_" is 0, else digits then "_", one more than their value.
  std::uint64_t base62() {
    if (eat('_')) return 0;
    std::uint64_t v = 0;
    while (ok_) {
      const char c = next();
      // "0_" is 1, "Z_" is 62 and "10_" is 63.
      if (c == '_') return v + 1;
      int d;
      if (is_digit(c)) d = c - '0';
      else if (c >= 'a' && c <= 'z') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'Z') d = c - 'A' + 36;
      else return fail(), 0;
      // Leaves room for the largest digit, 61, and for the one added at '_'.
      if (v > (UINT64_MAX - 62) / 62) return fail(), 0;
      v = v * 62 + static_cast<std::uint64_t>(d);
    }
    return 0;
  }
  // Keeps an absent tag apart from a zero: absent is 0, "s_" is 1, "s0_" is 2.
  std::uint64_t optional_base62(char tag) { return eat(tag) ? base62() + 1 : 0; }
  std::uint64_t disambiguator() { return optional_base62('s'); }

  // <identifier>: [u] <decimal> [_] <bytes>.
  std::string_view identifier() {
    const bool puny = eat('u');
    std::size_t len = 0;
    if (!is_digit(peek())) return fail(), std::string_view{};
    // A length has no leading zeros; a lone "0" is an empty name, as closures have.
    if (peek() == '0' && pos_ + 1 < s_.size() && is_digit(s_[pos_ + 1])) return fail(), std::string_view{};
    while (is_digit(peek())) {
      len = len * 10 + static_cast<std::size_t>(next() - '0');
      if (len > s_.size()) return fail(), std::string_view{};
    }
    // The '_' separates the length from a name that itself starts with a digit or '_': "3_123" is
    // the name "123".
    eat('_');
    if (len > s_.size() - pos_) return fail(), std::string_view{};
    const std::string_view id = s_.substr(pos_, len);
    pos_ += len;
    // Punycode (non-ASCII names) is not decoded: the raw symbol is shown.
    if (puny) fail();
    return id;
  }

  // Runs `f` at the position a back-reference points to, then comes back.
  template <class F>
  void backref(F f) {
    // The caller has already consumed the 'B', so this is the tag's own position. A target must
    // lie before it; the depth limit stops references that lead back to themselves through what
    // they point to.
    const std::size_t start = pos_ - 1;
    const std::uint64_t target = base62();
    if (!ok_ || target >= start) return void(fail());
    if (++depth_ > kMaxDepth) return void(fail());
    const std::size_t saved = pos_;
    pos_ = static_cast<std::size_t>(target);
    f();
    pos_ = saved;
    --depth_;
  }

  // Counts one level of nesting for the life of a path, type or constant call, so deeply nested
  // input fails instead of exhausting the stack. The constructor can only set the flag; each user
  // has to test ok_ right after.
  struct Deeper {
    V0& v;
    explicit Deeper(V0& self) : v(self) {
      if (++v.depth_ > kMaxDepth) v.fail();
    }
    ~Deeper() { --v.depth_; }
  };

  // Parses without printing (an impl's own path is not shown).
  template <class F>
  void quietly(F f) {
    // The skipped part still has to be parsed to move pos_ past it; only its text is cut off
    // again.
    const std::size_t size = out_.size();
    f();
    out_.resize(size);
  }

  // Consumes one tag and prints the path after it. in_value chooses between "Vec::<u8>" for values
  // and "Vec<u8>" inside types; parent paths inherit it.
  void path(bool in_value) {
    Deeper d(*this);
    if (!ok_) return;
    switch (next()) {
      case 'C': {
        disambiguator();
        out_ += identifier();
        break;
      }
      case 'N': {
        const char ns = next();
        // The parent path comes before the name in the input, so it prints first. "NCNvC1a1f0"
        // becomes "a::f::{closure#0}", and with "s_" ahead of the last "0" it is #1.
        path(in_value);
        const std::uint64_t dis = disambiguator();
        const std::string_view name = identifier();
        if (!ok_) return;
        if (ns >= 'A' && ns <= 'Z') {
          out_ += "::{";
          out_ += ns == 'C' ? "closure" : ns == 'S' ? "shim" : std::string(1, ns);
          if (!name.empty()) out_.append(":").append(name);
          out_ += "#" + std::to_string(dis) + "}";
        } else if (ns >= 'a' && ns <= 'z') {
          if (!name.empty()) out_.append("::").append(name);
        } else {
          fail();
        }
        break;
      }
      case 'M': {
        quietly([&] {
          disambiguator();
          path(false);
        });
        out_ += '<';
        type();
        out_ += '>';
        break;
      }
      case 'X':
        // A trait impl's own path is not shown; the rest reads as 'Y'.
        quietly([&] {
          disambiguator();
          path(false);
        });
        [[fallthrough]];
      case 'Y': {
        out_ += '<';
        type();
        out_ += " as ";
        path(false);
        out_ += '>';
        break;
      }
      case 'I': {
        path(in_value);
        if (in_value) out_ += "::";
        out_ += '<';
        generic_args();
        out_ += '>';
        break;
      }
      case 'B':
        backref([&] { path(in_value); });
        break;
      default:
        fail();
    }
  }

  void generic_args() {
    for (bool first = true; ok_ && !eat('E'); first = false) {
      if (!first) out_ += ", ";
      generic_arg();
    }
  }

  void generic_arg() {
    if (eat('L')) {
      lifetime(base62());
    } else if (eat('K')) {
      constant();
    } else {
      type();
    }
  }

  // Index 0 is an erased lifetime; others count outward from the innermost bound one. With two
  // bound, 1 prints 'b and 2 prints 'a.
  void lifetime(std::uint64_t index) {
    if (index == 0) {
      out_ += "'_";
    } else if (index <= bound_lifetimes_) {
      const std::uint64_t depth = bound_lifetimes_ - index;
      if (depth < 26) out_ += std::string("'") + static_cast<char>('a' + depth);
      else out_ += "'_" + std::to_string(depth);
    } else {
      fail();
    }
  }

  // for<'a, 'b> ahead of a fn type or dyn bounds.
  void binder() {
    if (!eat('G')) return;
    // The count is stored less one: "G_" binds one lifetime, "G0_" binds two and prints "for<'a,
    // 'b> ".
    const std::uint64_t n = base62() + 1;
    if (!ok_ || n > 64) return void(fail());
    out_ += "for<";
    for (std::uint64_t i = 0; i < n; ++i) {
      if (i) out_ += ", ";
      // Raised first, so that index 1 names the lifetime just added. The caller puts the old count
      // back when the binder's scope ends.
      ++bound_lifetimes_;
      lifetime(1);
    }
    out_ += "> ";
  }

  static const char* basic(char c) {
    switch (c) {
      case 'a': return "i8";
      case 'b': return "bool";
      case 'c': return "char";
      case 'd': return "f64";
      case 'e': return "str";
      case 'f': return "f32";
      case 'h': return "u8";
      case 'i': return "isize";
      case 'j': return "usize";
      case 'l': return "i32";
      case 'm': return "u32";
      case 'n': return "i128";
      case 'o': return "u128";
      case 's': return "i16";
      case 't': return "u16";
      case 'u': return "()";
      case 'v': return "...";
      case 'x': return "i64";
      case 'y': return "u64";
      case 'z': return "!";
      case 'p': return "_";
      default: return nullptr;
    }
  }

  void type() {
    Deeper d(*this);
    if (!ok_) return;
    // Only peeks, because the default case hands the tag unconsumed to path().
    const char c = peek();
    if (const char* name = basic(c)) {
      ++pos_;
      out_ += name;
      return;
    }
    switch (c) {
      case 'R':
      case 'Q': {
        ++pos_;
        out_ += '&';
        if (eat('L')) {
          const std::uint64_t l = base62();
          if (l != 0) {
            lifetime(l);
            out_ += ' ';
          }
        }
        if (c == 'Q') out_ += "mut ";
        type();
        return;
      }
      case 'P':
        ++pos_;
        out_ += "*const ";
        type();
        return;
      case 'O':
        ++pos_;
        out_ += "*mut ";
        type();
        return;
      case 'A':
        ++pos_;
        out_ += '[';
        type();
        out_ += "; ";
        // "Ahj4_" is "[u8; 4]": the length is a constant of type usize.
        constant();
        out_ += ']';
        return;
      case 'S':
        ++pos_;
        out_ += '[';
        type();
        out_ += ']';
        return;
      case 'T': {
        ++pos_;
        out_ += '(';
        int n = 0;
        for (; ok_ && !eat('E'); ++n) {
          if (n) out_ += ", ";
          type();
        }
        // A one-element tuple needs the comma, or "(u8)" would read as plain parentheses.
        if (n == 1) out_ += ',';
        out_ += ')';
        return;
      }
      case 'F': {
        ++pos_;
        const std::uint64_t bound = bound_lifetimes_;
        binder();
        if (eat('U')) out_ += "unsafe ";
        if (eat('K')) {
          out_ += "extern \"";
          if (eat('C')) {
            out_ += 'C';
          } else {
            // ABI names are mangled with '_' where the source has '-', so "C_unwind" prints as
            // "C-unwind".
            for (const char ch : identifier()) out_ += ch == '_' ? '-' : ch;
          }
          out_ += "\" ";
        }
        out_ += "fn(";
        for (bool first = true; ok_ && !eat('E'); first = false) {
          if (!first) out_ += ", ";
          type();
        }
        out_ += ')';
        if (eat('u')) {
          // returns ()
        } else {
          out_ += " -> ";
          type();
        }
        // Put back only now, since the return type may name lifetimes of the binder.
        bound_lifetimes_ = bound;
        return;
      }
      case 'D': {
        ++pos_;
        out_ += "dyn ";
        const std::uint64_t bound = bound_lifetimes_;
        binder();
        for (bool first = true; ok_ && !eat('E'); first = false) {
          if (!first) out_ += " + ";
          dyn_trait();
        }
        // The trailing lifetime of the dyn type lies outside the binder, so the count goes back
        // before it is read.
        bound_lifetimes_ = bound;
        if (!eat('L')) return void(fail());
        if (const std::uint64_t l = base62(); l != 0) {
          out_ += " + ";
          lifetime(l);
        }
        return;
      }
      case 'B':
        ++pos_;
        backref([&] { type(); });
        return;
      default:
        path(false);
    }
  }

  // A trait path whose generic list stays open for "Item = T" bindings.
  void dyn_trait() {
    const std::size_t before = out_.size();
    path(false);
    bool open = false;
    // Takes back the '>' this path has just printed, so bindings join its list: "Foo<u8>" with
    // Item bound to u16 becomes "Foo<u8, Item = u16>". Without one, the first binding opens the
    // list.
    if (ok_ && out_.size() > before && out_.back() == '>') {
      out_.pop_back();
      open = true;
    }
    while (ok_ && eat('p')) {
      out_ += open ? ", " : "<";
      open = true;
      out_ += identifier();
      out_ += " = ";
      type();
    }
    if (open) out_ += '>';
  }

  // Reads a type tag, an 'n' for a negative signed value, then hex digits up to '_': "j1f_" is 31,
  // "an1_" is -1, "b1_" is true.
  void constant() {
    Deeper d(*this);
    if (!ok_) return;
    if (eat('p')) {
      out_ += '_';
      return;
    }
    if (eat('B')) {
      backref([&] { constant(); });
      return;
    }
    const char t = next();
    bool negative = false;
    if (t == 'a' || t == 's' || t == 'l' || t == 'x' || t == 'n' || t == 'i') negative = eat('n');
    std::uint64_t v = 0;
    int digits = 0;
    while (ok_) {
      const char c = next();
      if (c == '_') break;
      // Sixteen hex digits fill v; a longer value, possible for 128-bit types, fails and the raw
      // symbol is shown.
      if (!is_hex(c) || ++digits > 16) return void(fail());
      v = v * 16 + static_cast<std::uint64_t>(is_digit(c) ? c - '0' : c - 'a' + 10);
    }
    if (!ok_) return;
    switch (t) {
      case 'b':
        if (v > 1) return void(fail());
        out_ += v ? "true" : "false";
        return;
      case 'c':
        if (v > 0x10FFFF) return void(fail());
        out_ += '\'';
        append_utf8(out_, static_cast<char32_t>(v));
        out_ += '\'';
        return;
      case 'a': case 's': case 'l': case 'x': case 'n': case 'i':
      case 'h': case 't': case 'm': case 'y': case 'o': case 'j':
        if (negative) out_ += '-';
        out_ += std::to_string(v);
        return;
      default:
        fail();
    }
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  std::string out_;
  bool ok_ = true;
  int depth_ = 0;
  std::uint64_t bound_lifetimes_ = 0;
};

}  // namespace

std::optional<std::string> demangle_rust(std::string_view symbol) {
  // A suffix the compiler or linker added (".llvm.1234", ".cold"): after a
  // legacy name's final "E", anywhere in a v0 name ("." is never part of one).
  if (const std::size_t llvm = symbol.find(".llvm."); llvm != std::string_view::npos) symbol = symbol.substr(0, llvm);
  // npos is far above 2, so this means "ZN" behind at most two characters. Legacy names can hold
  // dots of their own, which is why only what follows the last "E." is cut.
  if (symbol.find("ZN") <= 2) {
    if (const std::size_t end = symbol.rfind("E."); end != std::string_view::npos) symbol = symbol.substr(0, end + 1);
  } else if (const std::size_t dot = symbol.find('.'); dot != std::string_view::npos) {
    symbol = symbol.substr(0, dot);
  }
  // macOS puts one more underscore in front of every symbol.
  if (symbol.starts_with("__Z") || symbol.starts_with("__R")) symbol.remove_prefix(1);
  if (symbol.starts_with("_ZN")) return demangle_legacy(symbol.substr(2));
  if (symbol.starts_with("ZN")) return demangle_legacy(symbol.substr(1));
  if (symbol.starts_with("_R") && symbol.size() > 2 && symbol[2] >= 'A' && symbol[2] <= 'Z')
    return V0(symbol.substr(2)).run();
  return std::nullopt;
}

std::string readable_symbol(std::string_view symbol) {
  auto name = demangle_rust(symbol);
  return name ? std::move(*name) : std::string(symbol);
}

}  // namespace oak::board

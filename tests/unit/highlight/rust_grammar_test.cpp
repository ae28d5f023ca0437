// Golden scopes and colours of the built-in Rust grammar: small fixtures, one construct each.
#include <gtest/gtest.h>

#include "highlight/grammar.hpp"
#include "highlight/highlighter.hpp"
#include "highlight/syntax_set.hpp"
#include "highlight/theme.hpp"
#include "support/highlight_scopes.hpp"

namespace oak::hl {
namespace {

using testing::common_scopes;
using testing::has_scope;

// One row of a scope table: a needle in a piece of Rust text and the scope to look for there. The
// same row type serves both helpers below, so whether the scope is wanted or unwanted depends on
// the helper it is passed to.
struct Golden {
  std::string_view text;
  std::string_view needle;
  // Counted from 0 over plain substring matches, not tokens. In "enum Shape { Rect { w: u32, h:
  // u32 }, Dot }" the h of Shape is number 0, so the field h is number 1. Adding text in front of
  // a needle can therefore shift its number.
  int occurrence;
  std::string_view scope;  // every byte of the needle carries it
};

// The set is loaded on the first call and kept in a static, so all tests here share one grammar
// and the returned reference does not depend on a local owner. Tests must treat it as read-only
// shared data.
const Grammar& rust() {
  static const std::shared_ptr<const SyntaxSet> set = SyntaxSet::load_builtin();
  return *set->find_by_extension("rs");
}

// Uses EXPECT, so one failing row does not hide the rows after it. The streamed part,
// common_scopes() included, is evaluated only when a row fails; it then prints the scopes found at
// the needle beside the one that was wanted.
void expect_golden(std::initializer_list<Golden> cases) {
  for (const Golden& g : cases) {
    EXPECT_TRUE(has_scope(rust(), g.text, g.needle, g.scope, g.occurrence))
        << "text:   " << g.text << "\nneedle: " << g.needle << " #" << g.occurrence << "\nwanted: " << g.scope
        << "\nscopes: " << common_scopes(rust(), g.text, g.needle, g.occurrence);
  }
}

// The counterpart of expect_golden() for near misses: text that looks like a construct but must
// not be scoped as one. Most tests pair the two, since a rule that matches too much would still
// pass the positive rows alone.
void expect_lacks(std::initializer_list<Golden> cases) {
  for (const Golden& g : cases) {
    EXPECT_FALSE(has_scope(rust(), g.text, g.needle, g.scope, g.occurrence))
        << "text:   " << g.text << "\nneedle: " << g.needle << " #" << g.occurrence << "\nunwanted: " << g.scope
        << "\nscopes: " << common_scopes(rust(), g.text, g.needle, g.occurrence);
  }
}

TEST(RustGrammar, Comments) {
  expect_golden({
      {"let x = 1; // note\n", "// note", 0, "comment.line.double-slash"},
      {"/// Docs for f.\nfn f() {}\n", "/// Docs for f.", 0, "comment.line.documentation"},
      {"//! Crate docs.\n", "//! Crate docs.", 0, "comment.line.documentation"},
      {"//// not docs\n", "//// not docs", 0, "comment.line.double-slash"},
      {"a /* b */ c\n", "/* b */", 0, "comment.block"},
      {"/** doc */\n", "/** doc */", 0, "comment.block.documentation"},
      {"/*! inner doc */\n", "/*! inner doc */", 0, "comment.block.documentation"},
  });
  expect_lacks({
      {"a /* b */ c\n", "c", 0, "comment"},
      {"/**/ x\n", "/**/", 0, "comment.block.documentation"},
      {"let s = \"// no\";\n", "// no", 0, "comment"},
  });
}

TEST(RustGrammar, BlockCommentsNestAcrossLines) {
  // Comment depth after each line is 1, 2, 1 and 0. A grammar that did not nest would reach 0 on
  // the third line and treat "still outer" as code; one that missed a closer would swallow the
  // function on the last line.
  const char* text =
      "/* outer\n"
      "   /* inner\n"
      "      still inner */\n"
      "   still outer */\n"
      "fn after() {}\n";
  expect_golden({
      {text, "outer", 0, "comment.block"},
      {text, "still inner", 0, "comment.block"},
      // The first */ closes only the inner comment.
      {text, "still outer", 0, "comment.block"},
      {text, "fn", 0, "storage.type.function"},
      {text, "after", 0, "entity.name.function"},
  });
  expect_lacks({{text, "after", 0, "comment"}});
}

TEST(RustGrammar, StringsAndEscapes) {
  // Mind the two levels of escaping. "hi\\n" hands the grammar a backslash and the letter n, which
  // is a Rust escape, while "one\ntwo" hands it a real line feed, which splits the text into two
  // lines. Quote number 0 is the opening one and number 1 the closing one; the escaped quote in
  // the a\"b rows must not end the string, so b and the quote after it still belong to it.
  expect_golden({
      {"let s = \"hi\\n\";\n", "\"hi", 0, "string.quoted.double"},
      {"let s = \"hi\\n\";\n", "\"", 0, "punctuation.definition.string.begin"},
      {"let s = \"hi\\n\";\n", "\"", 1, "punctuation.definition.string.end"},
      {"let s = \"hi\\n\";\n", "\\n", 0, "constant.character.escape"},
      {"let s = \"a\\\"b\";\n", "\\\"", 0, "constant.character.escape"},
      {"let s = \"a\\\"b\";\n", "b\"", 0, "string.quoted.double"},
      {"let s = \"\\u{1F600}\\x41\";\n", "\\u{1F600}", 0, "constant.character.escape"},
      {"let s = \"\\u{1F600}\\x41\";\n", "\\x41", 0, "constant.character.escape"},
      // A string runs on over lines until its quote.
      {"let s = \"one\ntwo\";\nlet t = 1;\n", "two", 0, "string.quoted.double"},
      {"extern \"C\" fn f() {}\n", "\"C\"", 0, "string.quoted.double"},
  });
  // The string opened on the first line has to be closed by the quote on the second, or the third
  // line would be string too. The punctuation scope belongs to the quotes and must not spread to
  // the text between them.
  expect_lacks({
      {"let s = \"one\ntwo\";\nlet t = 1;\n", "t = 1", 0, "string"},
      {"let s = \"hi\\n\";\n", "hi", 0, "punctuation"},
  });
}

TEST(RustGrammar, RawByteAndCStrings) {
  // A raw string ends only at a quote followed by as many hashes as it was opened with. In r##"a
  // "# b"## the quote with one hash is content, and the string goes on until the quote with two.
  // Byte and C strings without an r still have escapes; the forms with an r do not.
  expect_golden({
      {"r\"C:\\dir\"\n", "C:\\dir", 0, "string.quoted.double.raw"},
      {"r#\"say \"hi\"\"#;\n", "say \"hi\"", 0, "string.quoted.double.raw"},
      {"r##\"a \"# b\"##; x\n", "\"# b", 0, "string.quoted.double.raw"},
      {"b\"bytes\\x00\"\n", "bytes", 0, "string.quoted.double"},
      {"b\"bytes\\x00\"\n", "\\x00", 0, "constant.character.escape"},
      {"br#\"raw \"bytes\"\"#\n", "raw \"bytes\"", 0, "string.quoted.double.raw"},
      {"c\"hello\"\n", "hello", 0, "string.quoted.double"},
      // The prefix letters are part of the literal.
      {"b\"x\"\n", "b", 0, "string.quoted.double"},
      {"cr\"x\"\n", "cr", 0, "string.quoted.double.raw"},
      // A raw string may span lines and ignores escapes.
      {"let s = r#\"first\n\\n second\"#;\nlet n = 1;\n", "\\n second", 0, "string.quoted.double.raw"},
  });
  // These rows look at both sides of the fence: a backslash inside a raw string is an ordinary
  // character, and the code after the closing hashes has left the string, on the same line or the
  // next.
  expect_lacks({
      {"r\"C:\\dir\"\n", "\\d", 0, "constant.character.escape"},
      {"r##\"a \"# b\"##; x\n", "x", 0, "string"},
      {"let s = r#\"first\n\\n second\"#;\nlet n = 1;\n", "n = 1", 0, "string"},
  });
}

// Raw strings and raw identifiers both start with r#, so the grammar has to look at what follows:
// a quote, perhaps after more hashes, means a string, and a letter means a name.
TEST(RustGrammar, RawStringFencesArePunctuationAndRawIdentifiersAreNames) {
  expect_golden({
      {"r#\"x\"#\n", "#", 0, "punctuation.definition.string.raw"},
      {"r#\"x\"#\n", "#", 1, "punctuation.definition.string.raw"},
      {"r##\"x\"##\n", "##", 0, "punctuation.definition.string.raw"},
      {"r##\"x\"##\n", "\"", 0, "punctuation.definition.string.begin"},
      {"let x = r#match(1);\n", "r#match", 0, "entity.name.function"},
      {"fn r#try() {}\n", "r#try", 0, "entity.name.function"},
  });
  // If r#type were taken for the start of a raw string, the rest of the line would be string as
  // well, which is why the 1 is checked too. The word after r# must also lose its keyword meaning:
  // a bare type or match is scoped as storage or keyword.
  expect_lacks({
      {"let r#type = 1;\n", "r#type", 0, "string"},
      {"let r#type = 1;\n", "type", 0, "storage"},
      {"let r#type = 1;\n", "1", 0, "string"},
      {"let r#match = 1;\n", "match", 0, "keyword"},
  });
}

TEST(RustGrammar, CharsVersusLifetimes) {
  // A quote starts either a char literal or a lifetime, and the closing quote tells them apart:
  // 'a' is a char, 'a without one is a lifetime. In '\'' the escaped quote must not count as the
  // closer. The é row needs matching by character, since in UTF-8 that letter is two bytes between
  // the quotes. Occurrence 1 of 'outer is the use after break, not the label itself.
  expect_golden({
      {"let c = 'a';\n", "'a'", 0, "string.quoted.single.char"},
      {"let c = 'a';\n", "'", 0, "punctuation.definition.string.begin"},
      {"let c = '\\n';\n", "'\\n'", 0, "string.quoted.single.char"},
      {"let c = '\\n';\n", "\\n", 0, "constant.character.escape"},
      {"let c = '\\u{1F600}';\n", "\\u{1F600}", 0, "constant.character.escape"},
      {"let c = '\\'';\n", "\\'", 0, "constant.character.escape"},
      {"let c = 'é';\n", "'é'", 0, "string.quoted.single.char"},
      {"let b = b'x';\n", "b'x'", 0, "string.quoted.single.char"},
      {"fn f<'a>(x: &'a str) {}\n", "'a", 0, "storage.modifier.lifetime"},
      {"fn f<'a>(x: &'a str) {}\n", "'a", 1, "storage.modifier.lifetime"},
      {"static S: &'static str = \"\";\n", "'static", 0, "storage.modifier.lifetime"},
      {"'outer: loop { break 'outer; }\n", "'outer", 1, "storage.modifier.lifetime"},
      {"fn g<'a, 'b: 'a>() {}\n", "'b", 0, "storage.modifier.lifetime"},
  });
  expect_lacks({
      {"fn f<'a>(x: &'a str) {}\n", "'a", 0, "string"},
      {"let c = 'a';\n", "'a'", 0, "storage.modifier.lifetime"},
  });
}

TEST(RustGrammar, NumbersWithSuffixesAndSeparators) {
  // A literal is cut in two: the digits are numeric constants and the type suffix is a storage
  // type, so 1_000u32 gives 1_000 and u32. A separator before the suffix stays with the digits, as
  // in 0xFF_ followed by u8.
  expect_golden({
      {"let n = 1_000u32;\n", "1_000", 0, "constant.numeric.integer.decimal"},
      {"let n = 1_000u32;\n", "u32", 0, "storage.type.numeric"},
      {"let n = 0xFF_u8;\n", "0xFF_", 0, "constant.numeric.integer.hexadecimal"},
      {"let n = 0xFF_u8;\n", "u8", 0, "storage.type.numeric"},
      {"let n = 1.5e3f64;\n", "1.5e3", 0, "constant.numeric.float"},
      {"let n = 1.5e3f64;\n", "f64", 0, "storage.type.numeric"},
      {"let n = 2f32;\n", "f32", 0, "storage.type.numeric"},
      {"let n = 0b1010;\n", "0b1010", 0, "constant.numeric.integer.binary"},
      {"let n = 0o17;\n", "0o17", 0, "constant.numeric.integer.octal"},
      {"let n = 42;\n", "42", 0, "constant.numeric.integer.decimal"},
      {"let n = 2.;\n", "2.", 0, "constant.numeric.float"},
      {"let n = 1e-9;\n", "1e-9", 0, "constant.numeric.float"},
      {"for i in 0..10 {}\n", "10", 0, "constant.numeric.integer"},
      {"#[repr(align(4))]\n", "4", 0, "constant.numeric.integer"},
  });
  // A dot after digits makes a float only when it belongs to the number, as in 2. followed by a
  // semicolon. In 0..10 it starts a range, in 1.max(2) a method call, and in t.0.1 it separates
  // tuple fields. Digits that are part of a name, as in x1, are no number at all.
  expect_lacks({
      {"let n = 1_000u32;\n", "u32", 0, "constant.numeric"},
      {"for i in 0..10 {}\n", "0.", 0, "constant.numeric.float"},
      {"let x1 = y2;\n", "1", 0, "constant.numeric"},
      {"t.0.1\n", "0.1", 0, "constant.numeric.float"},  // tuple fields
      {"let n = 1.max(2);\n", "1.", 0, "constant.numeric.float"},
  });
}

TEST(RustGrammar, Keywords) {
  // Keywords fall into groups by scope: control flow under keyword.control, declaring words such
  // as let and const under storage.type, modifiers such as pub and mut under storage.modifier, and
  // the rest mainly under keyword.other. The literal true is a language constant. Moving a word to
  // another group can change its colour, because themes select by scope.
  expect_golden({
      {"if a { return b; } else { loop {} }\n", "if", 0, "keyword.control"},
      {"if a { return b; } else { loop {} }\n", "return", 0, "keyword.control"},
      {"if a { return b; } else { loop {} }\n", "else", 0, "keyword.control"},
      {"if a { return b; } else { loop {} }\n", "loop", 0, "keyword.control"},
      {"match x { _ => break }\n", "match", 0, "keyword.control"},
      {"for i in v { continue; }\n", "in", 0, "keyword.control"},
      {"x.await\n", "await", 0, "keyword.control"},
      {"let mut x = 1;\n", "let", 0, "storage.type"},
      {"let mut x = 1;\n", "mut", 0, "storage.modifier"},
      {"pub unsafe extern \"C\" fn f() {}\n", "pub", 0, "storage.modifier"},
      {"pub unsafe extern \"C\" fn f() {}\n", "unsafe", 0, "storage.modifier"},
      {"const N: usize = 3;\n", "const", 0, "storage.type"},
      {"static mut S: u8 = 0;\n", "static", 0, "storage.type"},
      {"use core::fmt;\n", "use", 0, "keyword.other"},
      {"x as u32\n", "as", 0, "keyword.other"},
      {"fn f<T>() where T: Copy {}\n", "where", 0, "keyword.other"},
      {"impl Foo {}\n", "impl", 0, "keyword.other"},
      {"self.count\n", "self", 0, "keyword.other.self"},
      {"fn new() -> Self {}\n", "Self", 0, "keyword.other.self"},
      {"Self::new()\n", "Self", 0, "keyword.other.self"},
      {"let ok = true;\n", "true", 0, "constant.language.bool"},
      {"trait Blink { fn blink(&self); }\n", "trait", 0, "storage.type.trait"},
      {"type Word = u32;\n", "type", 0, "storage.type.type"},
      {"mod regs {}\n", "mod", 0, "storage.type.module"},
  });
  // Keywords match as whole words only. An underscore counts as part of the word, so self_test
  // does not contain the keyword self, just as iffy does not contain if.
  expect_lacks({
      {"let iffy = format;\n", "iffy", 0, "keyword"},
      {"let self_test = 1;\n", "self", 0, "keyword"},
  });
}

TEST(RustGrammar, PrimitiveTypesAreStorageTypes) {
  // The same word has two scopes depending on where it stands: u32 as a type is
  // storage.type.primitive, while u32 directly after digits is storage.type.numeric. In u32::MAX
  // it stays a primitive type although it is written like a path segment.
  expect_golden({
      {"struct Pin { base: usize }\n", "usize", 0, "storage.type.primitive"},
      {"let x: Option<bool> = None;\n", "bool", 0, "storage.type.primitive"},
      {"let s: &str = \"\";\n", "str", 0, "storage.type.primitive"},
      {"let c: char = 'a';\n", "char", 0, "storage.type.primitive"},
      {"fn f(x: i128) -> f64 {}\n", "i128", 0, "storage.type.primitive"},
      {"fn f(x: i128) -> f64 {}\n", "f64", 0, "storage.type.primitive"},
      {"let n = x.sum::<usize>();\n", "usize", 0, "storage.type.primitive"},
      {"let m = u32::MAX;\n", "u32", 0, "storage.type.primitive"},
  });
  // The name starts with u32 but goes on, so the type rule must not match its first three letters.
  expect_lacks({{"let u32x = 1;\n", "u32", 0, "storage"}});
}

TEST(RustGrammar, FunctionsAndCalls) {
  // A name counts as a call when an opening parenthesis follows, even after a space as in delay
  // (5). For collect the grammar has to look past ::<Vec<u8>>, whose angle brackets are nested,
  // before it reaches the parenthesis.
  expect_golden({
      {"fn blink(led: &mut Led) {}\n", "fn", 0, "storage.type.function"},
      {"fn blink(led: &mut Led) {}\n", "blink", 0, "entity.name.function"},
      {"pub async fn fetch_data() {}\n", "fetch_data", 0, "entity.name.function"},
      {"let v = compute(1, 2);\n", "compute", 0, "entity.name.function"},
      {"led.set_high().ok();\n", "set_high", 0, "entity.name.function"},
      {"let v: Vec<u8> = it.collect::<Vec<u8>>();\n", "collect", 0, "entity.name.function"},
      {"delay (5);\n", "delay", 0, "entity.name.function"},
      {"let p = Pin::new(5);\n", "new", 0, "entity.name.function"},
  });
  // A parenthesis alone is not enough: if (a) stays a keyword, and Some(5), with its capital
  // letter, is not scoped as a function.
  expect_lacks({
      {"let v = x + 1;\n", "x", 0, "entity.name.function"},
      {"if (a) {}\n", "if", 0, "entity.name.function"},
      {"let p = Some(5);\n", "Some", 0, "entity.name.function"},
  });
}

TEST(RustGrammar, Macros) {
  // The exclamation mark is part of the macro's scope, and the call may use parentheses, square
  // brackets or braces. macro_rules! is the exception: it is a keyword, and the name it defines
  // takes the macro scope instead.
  expect_golden({
      {"println!(\"x\");\n", "println!", 0, "entity.name.function.macro"},
      {"let v = vec![1, 2];\n", "vec!", 0, "entity.name.function.macro"},
      {"riscv::asm! { \"nop\" }\n", "asm!", 0, "entity.name.function.macro"},
      {"macro_rules! square {\n", "macro_rules!", 0, "keyword.other"},
      {"macro_rules! square {\n", "square", 0, "entity.name.function.macro"},
  });
  // In a != b the mark belongs to the operator, so the name before it is an ordinary one.
  expect_lacks({{"if a != b {}\n", "a", 0, "entity.name.function.macro"}});
}

// In a path, the segments that lead to something are namespaces, but the item at its end is not:
// in core::ptr::write_volatile that holds for core and ptr only. The leading crate is a keyword,
// and a capitalised segment such as Pin is a type.
TEST(RustGrammar, TypeAndTraitNamesAndPathsAreNamesOnly) {
  // Scoped for what they are, under scopes that no colour rule is for.
  expect_golden({
      {"struct Pin { base: usize }\n", "Pin", 0, "entity.name.type.struct"},
      {"enum Level { Low, High }\n", "Level", 0, "entity.name.type.enum"},
      {"enum Level { Low, High }\n", "High", 0, "entity.name.type"},
      {"trait Blink { fn blink(&self); }\n", "Blink", 0, "entity.name.type.trait"},
      {"type Word = u32;\n", "Word", 0, "entity.name.type"},
      {"impl OutputPin for Led {}\n", "OutputPin", 0, "entity.name.type"},
      {"let x: Option<bool> = None;\n", "Option", 0, "entity.name.type"},
      {"use core::ptr::write_volatile;\n", "core", 0, "entity.name.namespace"},
      {"use core::ptr::write_volatile;\n", "ptr", 0, "entity.name.namespace"},
      {"mod regs {}\n", "regs", 0, "entity.name.namespace"},
      {"crate::board::init();\n", "crate", 0, "keyword.other"},
      {"crate::board::init();\n", "board", 0, "entity.name.namespace"},
      {"let p = Pin::new(5);\n", "Pin", 0, "entity.name.type"},
      {"const GPIO_BASE: usize = 1;\n", "GPIO_BASE", 0, "constant.other.caps"},
  });
  // GPIO_BASE starts with a capital like a type name, so the rule for names in all capitals has to
  // win over the one for types.
  expect_lacks({
      {"const GPIO_BASE: usize = 1;\n", "GPIO_BASE", 0, "entity.name.type"},
      {"use core::ptr::write_volatile;\n", "write_volatile", 0, "entity.name.namespace"},
  });
}

TEST(RustGrammar, DeclaredNamesAreVariables) {
  // Struct fields, function and closure parameters and macro metavariables.
  const char* multi_line_params =
      "pub fn new(\n"
      "    base: usize,\n"
      "    clock_hz: u32,\n"
      ") -> Self {\n"
      "    Self { base: clock_hz }\n"
      "}\n";
  // A name followed by a colon is a declaration only in the right place, so the grammar must track
  // what encloses it. The harder rows put something in the way: pub(crate) or a where clause
  // before a field, the parentheses and the arrow inside <F: Fn(u8) -> u8> before the parameter
  // list, an array type with its own semicolon between two parameters, and a tuple pattern with a
  // type before the closure parameter c.
  expect_golden({
      {"struct Pin { base: usize, pub(crate) mask: u32 }\n", "base", 0, "variable.other.member"},
      {"struct Pin { base: usize, pub(crate) mask: u32 }\n", "mask", 0, "variable.other.member"},
      {"struct Pin<T>\nwhere\n    T: Copy,\n{\n    pins: [T; 4],\n}\n", "pins", 0, "variable.other.member"},
      {"enum Shape { Rect { w: u32, h: u32 }, Dot }\n", "h", 1, "variable.other.member"},
      {"union Bits { word: u32, bytes: [u8; 4] }\n", "bytes", 0, "variable.other.member"},
      {"struct S { r#type: u8 }\n", "r#type", 0, "variable.other.member"},
      {"fn blink(led: &mut Led, times: u32) {}\n", "led", 0, "variable.parameter"},
      {"fn blink(led: &mut Led, times: u32) {}\n", "times", 0, "variable.parameter"},
      {"fn max<T: PartialOrd>(a: T, b: T) -> T {}\n", "b", 0, "variable.parameter"},
      {"fn apply<F: Fn(u8) -> u8>(f: F) {}\n", "f", 1, "variable.parameter"},
      {"fn set(&mut self, mut level: Level) {}\n", "level", 0, "variable.parameter"},
      {"fn r(buf: &mut [u8; 4], n: usize) {}\n", "n", 1, "variable.parameter"},
      {multi_line_params, "clock_hz", 0, "variable.parameter"},
      {"let f = |acc, &x| acc + x;\n", "acc", 0, "variable.parameter"},
      {"let f = |acc, &x| acc + x;\n", "x", 0, "variable.parameter"},
      {"v.iter().map(|w: &str| w.len())\n", "w", 0, "variable.parameter"},
      {"let f = move |(a, b): (u8, u8), c| a;\n", "c", 0, "variable.parameter"},
      {"let f = move |(a, b): (u8, u8), c| a;\n", "u8", 1, "storage.type.primitive"},
      {"($name:ident, $($rest:tt)*) => { $name };\n", "name", 0, "variable.other.metavariable"},
      {"($name:ident, $($rest:tt)*) => { $name };\n", "rest", 0, "variable.other.metavariable"},
      {"($name:ident, $($rest:tt)*) => { $name };\n", "name", 1, "variable.other.metavariable"},
      {"($name:ident, $($rest:tt)*) => { $name };\n", "$", 0, "punctuation.definition.variable"},
      {"($name:ident, $($rest:tt)*) => { $name };\n", "ident", 0, "storage.type"},
      {"fn $name(x: $t) {}\n", "name", 0, "variable.other.metavariable"},
      {"fn $name(x: $t) {}\n", "x", 0, "variable.parameter"},
      {"$crate::init()\n", "crate", 0, "keyword.other"},
  });
  // The double colon in core::fmt must not be read as the colon after a parameter name. union is a
  // keyword only where it declares a type; as a variable name it must neither be scoped as storage
  // nor turn the braces after it into a field list. A single | between operands is an operator and
  // || has no parameters, so neither opens a closure here.
  expect_lacks({
      // Field and parameter types, uses and struct literals are not declarations.
      {"struct Pin { base: usize }\n", "usize", 0, "variable"},
      {"fn f(&self, x: core::fmt::Formatter) {}\n", "self", 0, "variable"},
      {"fn f(&self, x: core::fmt::Formatter) {}\n", "fmt", 0, "variable"},
      {multi_line_params, "base", 1, "variable"},
      {"let s = S { a: 1 };\n", "a", 0, "variable"},
      {"let union = U { a: 1 };\n", "a", 0, "variable"},
      {"let union = U { a: 1 };\n", "union", 0, "storage"},
      {"let f = |acc, &x| acc + x;\n", "acc", 1, "variable"},
      {"let m = a | b | c;\n", "b", 0, "variable"},
      {"let m = a || b || c;\n", "b", 0, "variable"},
      {"let f = |x: Vec<u8>| x;\n", "u8", 0, "variable"},
  });
}

TEST(RustGrammar, AttributesArePunctuationNamesAndLiterals) {
  // meta.attribute covers everything from the opening # to the matching bracket, with strings and
  // numbers scoped inside it. Two rows hold a closing bracket that must not end the attribute: one
  // in the string "]" and one that closes the inner list [1, 2].
  expect_golden({
      {"#[derive(Debug, Clone)]\nstruct S;\n", "#[derive(Debug, Clone)]", 0, "meta.attribute"},
      {"#[derive(Debug, Clone)]\nstruct S;\n", "#[", 0, "punctuation.definition.attribute"},
      {"#![no_std]\n", "#![", 0, "punctuation.definition.attribute"},
      {"#![no_std]\n", "]", 0, "punctuation.definition.attribute"},
      {"#[cfg(feature = \"rt\")]\n", "\"rt\"", 0, "string.quoted.double"},
      {"#[cfg(feature = \"rt\")]\n", "\"rt\"", 0, "meta.attribute"},
      {"#[doc = \"]\"] fn f() {}\n", "\"]\"", 0, "meta.attribute"},
      {"#[attr([1, 2])] x\n", "2", 0, "meta.attribute"},
      {"#[link_section = \".text\"]\nfn f() {}\n", "fn", 0, "storage.type.function"},
  });
  // Names inside an attribute get no entity scope, even derive and cfg, which stand before a
  // parenthesis like calls. The last two rows check the other edge: code after the closing bracket
  // is outside the attribute.
  expect_lacks({
      {"#[derive(Debug, Clone)]\nstruct S;\n", "Debug", 0, "entity"},
      {"#[derive(Debug, Clone)]\nstruct S;\n", "derive", 0, "entity"},
      {"#[cfg(feature = \"rt\")]\n", "cfg", 0, "entity"},
      {"#[doc = \"]\"] fn f() {}\n", "fn", 0, "meta.attribute"},
      {"#[attr([1, 2])] x\n", "x", 0, "meta.attribute"},
  });
}

TEST(RustGrammar, PlaceholdersOnlyInFormatMacros) {
  // The format string stands on its own line, so the grammar must still be waiting for it after a
  // line end. Occurrence 1 of {} is the argument of f, an ordinary string even though it is inside
  // the macro's parentheses.
  const char* wrapped =
      "println!(\n"
      "    \"{} and {name}\",\n"
      "    f(\"{}\"),\n"
      ");\n";
  // Here a whole argument, the writer, comes first on a line of its own, and the format string is
  // the second argument.
  const char* wrapped_writer =
      "writeln!(\n"
      "    out,\n"
      "    \"total={total:>8}\",\n"
      ")?;\n";
  // Which string is the format string depends on the macro: the first argument for the print
  // family, format!, panic! and format_args!, the second for write!, writeln! and assert!, the
  // third for assert_eq!. Doubled braces are escapes for a literal brace, not placeholders.
  expect_golden({
      {"println!(\"{} {:?} {name:>8}\", a);\n", "{}", 0, "constant.other.placeholder"},
      {"println!(\"{} {:?} {name:>8}\", a);\n", "{:?}", 0, "constant.other.placeholder"},
      {"println!(\"{} {:?} {name:>8}\", a);\n", "{name:>8}", 0, "constant.other.placeholder"},
      {"let s = format!(\"{0:.1$} {{x}}\", v, 2);\n", "{0:.1$}", 0, "constant.other.placeholder"},
      {"let s = format!(\"{0:.1$} {{x}}\", v, 2);\n", "{{", 0, "constant.character.escape"},
      {"print!(\"{}\")\n", "{}", 0, "constant.other.placeholder"},
      {"eprint!(\"{}\")\n", "{}", 0, "constant.other.placeholder"},
      {"eprintln!(\"{}\")\n", "{}", 0, "constant.other.placeholder"},
      {"panic!(\"{}\")\n", "{}", 0, "constant.other.placeholder"},
      {"format_args!(\"{}\")\n", "{}", 0, "constant.other.placeholder"},
      {"std::println!(r#\"{x}\"#)\n", "{x}", 0, "constant.other.placeholder"},
      {"write!(f, \"{}\", x)?;\n", "{}", 0, "constant.other.placeholder"},
      {"writeln!(uart, \"{}\", GREETING).ok();\n", "{}", 0, "constant.other.placeholder"},
      {"assert!(ok, \"bad {}\", n);\n", "{}", 0, "constant.other.placeholder"},
      {"assert_eq!(a, b, \"{a} vs {b}\");\n", "{b}", 0, "constant.other.placeholder"},
      {wrapped, "{name}", 0, "constant.other.placeholder"},
      {wrapped_writer, "{total:>8}", 0, "constant.other.placeholder"},
  });
  // Strings in any other position stay plain: a later argument of println!, the condition of
  // assert!, or the second operand of assert_eq! and debug_assert_ne!. The empty write!() never
  // reaches a format string, so the search for one has to end with its parenthesis and not carry
  // on into the next line. vec! takes no format string at all.
  expect_lacks({
      {"let s = \"{}\";\n", "{}", 0, "constant.other.placeholder"},
      {"let v = vec![\"{}\"];\n", "{}", 0, "constant.other.placeholder"},
      {"println!(\"{}\", \"{}\");\n", "{}", 1, "constant.other.placeholder"},
      {"write!(f, \"{}\", x)?;\n", "f", 0, "string"},
      {"assert!(s == \"{}\");\n", "{}", 0, "constant.other.placeholder"},
      {"assert_eq!(s, \"{}\");\n", "{}", 0, "constant.other.placeholder"},
      {wrapped, "{}", 1, "constant.other.placeholder"},
      {"debug_assert_ne!(a, \"{}\");\n", "{}", 0, "constant.other.placeholder"},
      {"write!()\nlet s = \"{}\";\n", "{}", 0, "constant.other.placeholder"},
      // After the macro the braces are code again.
      {"println!(\"a\"); let s = \"{}\";\n", "{}", 0, "constant.other.placeholder"},
  });
}

TEST(RustGrammar, EveryLineOfTheFirmwareFixtureTokenizes) {
  std::string text = testing::read_fixture("firmware.rs");
  ASSERT_FALSE(text.empty());
  auto bytes = testing::scopes_per_byte(rust(), text);
  // The scope list has one entry for each byte of the text, so an index in the loop is also a byte
  // offset in the fixture. The loop uses ASSERT to stop at the first bad byte, because one wrong
  // state tends to spoil all that follow.
  ASSERT_EQ(bytes.size(), text.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Has to come before the two checks below, which call front() and need at least one scope.
    ASSERT_FALSE(bytes[i].empty()) << "at byte " << i;
    // An error marker would fail the next check as well; testing for it first makes the message
    // say that tokenizing failed rather than that the root scope was wrong.
    ASSERT_NE(bytes[i].front(), "<error>") << "at byte " << i;
    ASSERT_EQ(bytes[i].front(), "source.rust") << "at byte " << i;
  }
  // The file ends outside every construct.
  EXPECT_EQ(bytes.back().size(), 1U);
}

// What the conventions above mean in the built-in theme.
TEST(RustColours, OceanDarkColoursEachConstruct) {
  // Loaded once and shared; the null check comes before the loop dereferences it.
  static const std::shared_ptr<const Theme> theme = Theme::load_builtin("base16-ocean.dark");
  ASSERT_NE(theme, nullptr);
  // Several scopes share a colour. Purple stands for keywords, storage types and lifetimes alike,
  // orange for numbers, placeholders and names in all capitals, blue for functions and macros.
  // Plain covers punctuation and type names, so a row that expects plain shows that no colour rule
  // applies, not that the text has no scope.
  const Rgba plain{0xc0, 0xc5, 0xce, 255}, grey{0x65, 0x73, 0x7e, 255}, red{0xbf, 0x61, 0x6a, 255},
      orange{0xd0, 0x87, 0x70, 255}, green{0xa3, 0xbe, 0x8c, 255}, cyan{0x96, 0xb5, 0xb4, 255},
      blue{0x8f, 0xa1, 0xb3, 255}, purple{0xb4, 0x8e, 0xad, 255};
  struct Case {
    std::string_view text;
    std::string_view needle;
    int occurrence;
    Rgba colour;  // of every byte of the needle
  };
  // Every text has to be a single line, because the loop below asserts one line and looks only at
  // lines[0], where span offsets and offsets in the text are the same.
  const Case cases[] = {
      {"struct Pin { base: usize }\n", "base", 0, red},
      {"struct Pin { base: usize }\n", "usize", 0, purple},
      {"struct Pin { base: usize }\n", "Pin", 0, plain},
      {"fn blink(led: &mut Led) {}\n", "led", 0, red},
      {"fn blink(led: &mut Led) {}\n", "Led", 0, plain},
      {"fn blink(led: &mut Led) {}\n", "blink", 0, blue},
      {"v.fold(0u8, |acc, &x| acc)\n", "acc", 0, red},
      {"v.fold(0u8, |acc, &x| acc)\n", "u8", 0, purple},
      {"v.fold(0u8, |acc, &x| acc)\n", "0", 0, orange},
      {"($name:ident) => { $name }\n", "name", 1, red},
      {"($name:ident) => { $name }\n", "$", 1, plain},
      {"impl fmt::Write for Uart {}\n", "fmt::Write", 0, plain},
      {"use core::fmt::{self, Write};\n", "core::fmt::", 0, plain},
      {"use core::fmt::{self, Write};\n", "self", 0, purple},
      {"fn new() -> Self {}\n", "Self", 0, purple},
      {"#[derive(Debug)]\n", "#[derive(Debug)]", 0, plain},
      {"#[cfg(feature = \"rt\")]\n", "rt", 0, green},
      {"#[cfg(feature = \"rt\")]\n", "\"", 0, plain},
      {"let s = \"hi\\n\";\n", "hi", 0, green},
      {"let s = \"hi\\n\";\n", "\\n", 0, cyan},
      {"let s = \"hi\\n\";\n", "\"", 1, plain},
      {"println!(\"n={}\", n);\n", "{}", 0, orange},
      {"println!(\"n={}\", n);\n", "println!", 0, blue},
      {"let s = \"n={}\";\n", "{}", 0, green},
      {"let s = r#\"x\"#;\n", "#", 0, plain},
      {"let s = r#\"x\"#;\n", "#", 1, plain},
      {"let s = r#\"x\"#;\n", "x", 0, green},
      {"let r#type = 1;\n", "r#type", 0, plain},
      {"let x = 1; // note\n", "// note", 0, grey},
      {"let c = 'a';\n", "a", 0, green},
      {"static S: &'static str = \"\";\n", "'static", 0, purple},
      {"const GPIO_BASE: usize = 1;\n", "GPIO_BASE", 0, orange},
  };
  for (const Case& c : cases) {
    auto lines = highlight_text(c.text, rust(), *theme);
    std::size_t at = c.text.find(c.needle);
    // Searching from at + 1 steps to the next match. For name number 1 in "($name:ident) => {
    // $name }" the offset goes from 2 to 20. The test for npos in the condition matters: npos + 1
    // wraps to 0, and the search would start over from the beginning.
    for (int i = 0; i < c.occurrence && at != std::string_view::npos; ++i) at = c.text.find(c.needle, at + 1);
    ASSERT_NE(at, std::string_view::npos) << c.needle;
    ASSERT_EQ(lines.size(), 1U) << c.text;
    for (const StyledSpan& span : lines[0]) {
      // Skips spans that do not touch the needle; ends are exclusive. In "struct Pin { base: usize
      // }" usize takes bytes 19 to 23, so a span ending at 19 or beginning at 24 is passed over. A
      // span may be wider than the needle, and a needle may touch several spans, each of which
      // must then have the colour.
      if (span.end <= at || span.begin >= at + c.needle.size()) continue;
      EXPECT_EQ(span.foreground, c.colour)
          << "text:   " << c.text << "needle: " << c.needle << " #" << c.occurrence
          << "\nscopes: " << common_scopes(rust(), c.text, c.needle, c.occurrence);
    }
  }
}

}  // namespace
}  // namespace oak::hl

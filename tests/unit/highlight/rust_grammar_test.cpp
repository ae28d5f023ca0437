// Golden scopes of the built-in Rust grammar: small fixtures, one construct each.
#include <gtest/gtest.h>

#include "highlight/grammar.hpp"
#include "highlight/syntax_set.hpp"
#include "support/highlight_scopes.hpp"

namespace oak::hl {
namespace {

using testing::common_scopes;
using testing::has_scope;

struct Golden {
  std::string_view text;
  std::string_view needle;
  int occurrence;
  std::string_view scope;  // every byte of the needle carries it
};

const Grammar& rust() {
  static const std::shared_ptr<const SyntaxSet> set = SyntaxSet::load_builtin();
  return *set->find_by_extension("rs");
}

void expect_golden(std::initializer_list<Golden> cases) {
  for (const Golden& g : cases) {
    EXPECT_TRUE(has_scope(rust(), g.text, g.needle, g.scope, g.occurrence))
        << "text:   " << g.text << "\nneedle: " << g.needle << " #" << g.occurrence << "\nwanted: " << g.scope
        << "\nscopes: " << common_scopes(rust(), g.text, g.needle, g.occurrence);
  }
}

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
      {text, "fn", 0, "storage.type.fn"},
      {text, "after", 0, "entity.name.function"},
  });
  expect_lacks({{text, "after", 0, "comment"}});
}

TEST(RustGrammar, StringsAndEscapes) {
  expect_golden({
      {"let s = \"hi\\n\";\n", "\"hi", 0, "string.quoted.double"},
      {"let s = \"hi\\n\";\n", "\\n", 0, "constant.character.escape"},
      {"let s = \"a\\\"b\";\n", "\\\"", 0, "constant.character.escape"},
      {"let s = \"a\\\"b\";\n", "b\"", 0, "string.quoted.double"},
      {"let s = \"\\u{1F600}\\x41\";\n", "\\u{1F600}", 0, "constant.character.escape"},
      {"let s = \"\\u{1F600}\\x41\";\n", "\\x41", 0, "constant.character.escape"},
      {"println!(\"{} {:?} {name:>8}\", a);\n", "{}", 0, "constant.other.placeholder"},
      {"println!(\"{} {:?} {name:>8}\", a);\n", "{:?}", 0, "constant.other.placeholder"},
      {"println!(\"{} {:?} {name:>8}\", a);\n", "{name:>8}", 0, "constant.other.placeholder"},
      // A string runs on over lines until its quote.
      {"let s = \"one\ntwo\";\nlet t = 1;\n", "two", 0, "string.quoted.double"},
  });
  expect_lacks({{"let s = \"one\ntwo\";\nlet t = 1;\n", "t = 1", 0, "string"}});
}

TEST(RustGrammar, RawByteAndCStrings) {
  expect_golden({
      {"r\"C:\\dir\"\n", "C:\\dir", 0, "string.quoted.double.raw"},
      {"r#\"say \"hi\"\"#;\n", "say \"hi\"", 0, "string.quoted.double.raw"},
      {"r##\"a \"# b\"##; x\n", "\"# b", 0, "string.quoted.double.raw"},
      {"b\"bytes\\x00\"\n", "bytes", 0, "string.quoted.double"},
      {"b\"bytes\\x00\"\n", "\\x00", 0, "constant.character.escape"},
      {"br#\"raw \"bytes\"\"#\n", "raw \"bytes\"", 0, "string.quoted.double.raw"},
      {"c\"hello\"\n", "hello", 0, "string.quoted.double"},
      {"b\"x\"\n", "b", 0, "storage.type.string"},
      // A raw string may span lines and ignores escapes.
      {"let s = r#\"first\n\\n second\"#;\nlet n = 1;\n", "\\n second", 0, "string.quoted.double.raw"},
  });
  expect_lacks({
      {"r\"C:\\dir\"\n", "\\d", 0, "constant.character.escape"},
      {"r##\"a \"# b\"##; x\n", "x", 0, "string"},
      {"let s = r#\"first\n\\n second\"#;\nlet n = 1;\n", "n = 1", 0, "string"},
  });
}

TEST(RustGrammar, CharsVersusLifetimes) {
  expect_golden({
      {"let c = 'a';\n", "'a'", 0, "string.quoted.single.char"},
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
  expect_golden({
      {"let n = 1_000u32;\n", "1_000", 0, "constant.numeric.integer"},
      {"let n = 1_000u32;\n", "u32", 0, "entity.name.type.numeric"},
      {"let n = 1_000u32;\n", "u32", 0, "constant.numeric"},
      {"let n = 0xFF_u8;\n", "0xFF_", 0, "constant.numeric.integer.hexadecimal"},
      {"let n = 0xFF_u8;\n", "u8", 0, "entity.name.type.numeric"},
      {"let n = 1.5e3f64;\n", "1.5e3", 0, "constant.numeric.float"},
      {"let n = 1.5e3f64;\n", "f64", 0, "entity.name.type.numeric"},
      {"let n = 0b1010;\n", "0b1010", 0, "constant.numeric.integer.binary"},
      {"let n = 0o17;\n", "0o17", 0, "constant.numeric.integer.octal"},
      {"let n = 42;\n", "42", 0, "constant.numeric.integer.decimal"},
      {"let n = 2.;\n", "2.", 0, "constant.numeric.float"},
      {"let n = 1e-9;\n", "1e-9", 0, "constant.numeric.float"},
      {"for i in 0..10 {}\n", "10", 0, "constant.numeric.integer"},
  });
  expect_lacks({
      {"for i in 0..10 {}\n", "0.", 0, "constant.numeric.float"},
      {"let x1 = y2;\n", "1", 0, "constant.numeric"},
      {"t.0.1\n", "0.1", 0, "constant.numeric.float"},  // tuple fields
  });
}

TEST(RustGrammar, Keywords) {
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
      {"self.count\n", "self", 0, "variable.language.self"},
      {"let ok = true;\n", "true", 0, "constant.language.bool"},
  });
  expect_lacks({
      {"let iffy = format;\n", "iffy", 0, "keyword"},
      {"let r#match = 1;\n", "match", 0, "string"},
  });
}

TEST(RustGrammar, FunctionsAndCalls) {
  expect_golden({
      {"fn blink(led: &mut Led) {}\n", "fn", 0, "storage.type.fn"},
      {"fn blink(led: &mut Led) {}\n", "blink", 0, "entity.name.function"},
      {"pub async fn fetch_data() {}\n", "fetch_data", 0, "entity.name.function"},
      {"let v = compute(1, 2);\n", "compute", 0, "entity.name.function"},
      {"led.set_high().ok();\n", "set_high", 0, "entity.name.function"},
      {"let v: Vec<u8> = it.collect::<Vec<u8>>();\n", "collect", 0, "entity.name.function"},
      {"delay (5);\n", "delay", 0, "entity.name.function"},
  });
  expect_lacks({
      {"let v = x + 1;\n", "x", 0, "entity.name.function"},
      {"if (a) {}\n", "if", 0, "entity.name.function"},
  });
}

TEST(RustGrammar, Macros) {
  expect_golden({
      {"println!(\"x\");\n", "println!", 0, "entity.name.function.macro"},
      {"let v = vec![1, 2];\n", "vec!", 0, "entity.name.function.macro"},
      {"riscv::asm! { \"nop\" }\n", "asm!", 0, "entity.name.function.macro"},
      {"macro_rules! square {\n", "macro_rules!", 0, "keyword.other"},
      {"macro_rules! square {\n", "square", 0, "entity.name.function.macro"},
  });
  expect_lacks({{"if a != b {}\n", "a", 0, "entity.name.function.macro"}});
}

TEST(RustGrammar, Attributes) {
  expect_golden({
      {"#[derive(Debug, Clone)]\nstruct S;\n", "#[derive(Debug, Clone)]", 0, "meta.attribute"},
      {"#![no_std]\n", "#![no_std]", 0, "meta.attribute"},
      {"#[cfg(feature = \"rt\")]\n", "\"rt\"", 0, "string.quoted.double"},
      {"#[cfg(feature = \"rt\")]\n", "\"rt\"", 0, "meta.attribute"},
      {"#[doc = \"]\"] fn f() {}\n", "\"]\"", 0, "meta.attribute"},
      {"#[attr([1, 2])] x\n", "2", 0, "meta.attribute"},
      {"#[link_section = \".text\"]\nfn f() {}\n", "fn", 0, "storage.type.fn"},
  });
  expect_lacks({
      {"#[doc = \"]\"] fn f() {}\n", "fn", 0, "meta.attribute"},
      {"#[attr([1, 2])] x\n", "x", 0, "meta.attribute"},
  });
}

TEST(RustGrammar, TypesAndTraits) {
  expect_golden({
      {"struct Pin { base: usize }\n", "struct", 0, "storage.type.struct"},
      {"struct Pin { base: usize }\n", "Pin", 0, "entity.name.type.struct"},
      {"struct Pin { base: usize }\n", "usize", 0, "entity.name.type.primitive"},
      {"enum Level { Low, High }\n", "Level", 0, "entity.name.type.enum"},
      {"enum Level { Low, High }\n", "High", 0, "entity.name.type"},
      {"trait Blink { fn blink(&self); }\n", "Blink", 0, "entity.name.type.trait"},
      {"type Word = u32;\n", "Word", 0, "entity.name.type"},
      {"impl OutputPin for Led {}\n", "OutputPin", 0, "entity.name.type.trait"},
      {"impl OutputPin for Led {}\n", "Led", 0, "entity.name.type"},
      {"fn f(x: &dyn Write) {}\n", "Write", 0, "entity.name.type.trait"},
      {"fn f() -> impl Iterator<Item = u8> {}\n", "Iterator", 0, "entity.name.type.trait"},
      {"let x: Option<bool> = None;\n", "Option", 0, "entity.name.type"},
      {"let x: Option<bool> = None;\n", "bool", 0, "entity.name.type.primitive"},
      {"let x: Option<bool> = None;\n", "None", 0, "entity.name.type"},
      {"let s: &str = \"\";\n", "str", 0, "entity.name.type.primitive"},
      {"fn new() -> Self {}\n", "Self", 0, "entity.name.type"},
      {"const GPIO_BASE: usize = 1;\n", "GPIO_BASE", 0, "constant.other.caps"},
  });
  expect_lacks({
      {"const GPIO_BASE: usize = 1;\n", "GPIO_BASE", 0, "entity.name.type"},
      // An inherent impl names a type, not a trait.
      {"impl Uart {\n", "Uart", 0, "entity.name.type.trait"},
      {"impl<T> Uart<T> {\n", "Uart", 0, "entity.name.type.trait"},
  });
}

TEST(RustGrammar, Paths) {
  expect_golden({
      {"use core::ptr::write_volatile;\n", "core", 0, "entity.name.namespace"},
      {"use core::ptr::write_volatile;\n", "ptr", 0, "entity.name.namespace"},
      {"use core::ptr::write_volatile;\n", "::", 0, "punctuation.separator.namespace"},
      {"let x = regs::OUTPUT_EN;\n", "regs", 0, "entity.name.namespace"},
      {"let x = regs::OUTPUT_EN;\n", "OUTPUT_EN", 0, "constant.other.caps"},
      {"mod regs {}\n", "regs", 0, "entity.name.namespace"},
      {"let p = Pin::new(5);\n", "Pin", 0, "entity.name.type"},
      {"let p = Pin::new(5);\n", "new", 0, "entity.name.function"},
      {"crate::board::init();\n", "crate", 0, "keyword.other"},
      {"crate::board::init();\n", "board", 0, "entity.name.namespace"},
  });
  expect_lacks({{"use core::ptr::write_volatile;\n", "write_volatile", 0, "entity.name.namespace"}});
}

TEST(RustGrammar, Generics) {
  expect_golden({
      {"fn max<T: PartialOrd>(a: T) {}\n", "max", 0, "entity.name.function"},
      {"fn max<T: PartialOrd>(a: T) {}\n", "T: PartialOrd", 0, "meta.generic"},
      {"fn max<T: PartialOrd>(a: T) {}\n", "PartialOrd", 0, "entity.name.type"},
      {"fn max<T: PartialOrd>(a: T) {}\n", "T", 0, "entity.name.type"},
      {"struct Pin<const N: u8> {}\n", "const", 0, "storage.type"},
      {"struct Pin<const N: u8> {}\n", "u8", 0, "entity.name.type.primitive"},
      {"impl<'a, T> Foo<'a, T> {}\n", "'a", 1, "storage.modifier.lifetime"},
      {"impl<'a, T> Foo<'a, T> {}\n", "impl", 0, "keyword.other"},
      {"let v: Vec<Vec<u8>> = x;\n", "Vec<u8>", 0, "meta.generic"},
      {"let f: Box<dyn Fn(u8) -> u8> = g;\n", "-> u8", 0, "meta.generic"},
      {"let n = x.sum::<usize>();\n", "usize", 0, "entity.name.type.primitive"},
  });
  expect_lacks({
      {"fn max<T: PartialOrd>(a: T) {}\n", "max", 0, "meta.generic"},
      {"let v: Vec<Vec<u8>> = x;\n", "= x", 0, "meta.generic"},
      {"let f: Box<dyn Fn(u8) -> u8> = g;\n", "= g", 0, "meta.generic"},
      {"if a < b { c }\n", "b", 0, "meta.generic"},
      // An unclosed list gives up at the block or statement end.
      {"if A < b { c }\n", "c", 0, "meta.generic"},
  });
}

TEST(RustGrammar, EveryLineOfTheFirmwareFixtureTokenizes) {
  std::string text = testing::read_fixture("firmware.rs");
  ASSERT_FALSE(text.empty());
  auto bytes = testing::scopes_per_byte(rust(), text);
  ASSERT_EQ(bytes.size(), text.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    ASSERT_NE(bytes[i].front(), "<error>") << "at byte " << i;
    ASSERT_EQ(bytes[i].front(), "source.rust") << "at byte " << i;
  }
  // The file ends outside every construct.
  EXPECT_EQ(bytes.back().size(), 1U);
}

}  // namespace
}  // namespace oak::hl

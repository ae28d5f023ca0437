// Rust symbol names in both manglings, taken from firmware the board tool
// chain built; the expected names are those `riscv64-unknown-elf-nm -C`
// printed for them (the board test compares whole programs with nm).
#include <gtest/gtest.h>

#include <string>

#include "board/rust_demangle.hpp"

namespace oak {
namespace {

TEST(RustDemangle, LegacyAndV0NamesAsNmShowsThem) {
  const struct {
    const char* symbol;
    const char* name;
  } cases[] = {
      {"_ZN4core3fmt5write17h1cfbff82635cf1daE", "core::fmt::write"},
      {"_ZN44_$LT$$RF$T$u20$as$u20$core..fmt..Display$GT$3fmt17ha1d0fc7d935b634eE", "<&T as core::fmt::Display>::fmt"},
      {"_ZN4core3fmt3num3imp52_$LT$impl$u20$core..fmt..Display$u20$for$u20$u32$GT$3fmt17hf58b0055625eb9daE",
       "core::fmt::num::imp::<impl core::fmt::Display for u32>::fmt"},
      {"_ZN4core3fmt9Formatter12pad_integral12write_prefix17he00198b9e3baac08E",
       "core::fmt::Formatter::pad_integral::write_prefix"},
      {"_ZN17compiler_builtins3mem6memcpy17h3d032bca233bae17E.llvm.123", "compiler_builtins::mem::memcpy"},
      {"_RNvCshjZvbn4dUbs_5greet5start", "greet::start"},
      {"_RNvCshjZvbn4dUbs_5greet8GREETING", "greet::GREETING"},
      {"_RINvNtCseDy1WexsRes_4core3ptr13drop_in_placeNtCsjEFWVwU8kRx_8board_rt4UartEBI_",
       "core::ptr::drop_in_place::<board_rt::Uart>"},
      {"_RINvNtCseDy1WexsRes_4core3ptr13drop_in_placeQNtCsjEFWVwU8kRx_8board_rt4UartEBJ_",
       "core::ptr::drop_in_place::<&mut board_rt::Uart>"},
      {"_RNvXCsjEFWVwU8kRx_8board_rtNtB2_4UartNtNtCseDy1WexsRes_4core3fmt5Write9write_str",
       "<board_rt::Uart as core::fmt::Write>::write_str"},
      {"_RNvXNtCseDy1WexsRes_4core3fmtQNtCsjEFWVwU8kRx_8board_rt4UartNtB2_5Write10write_charBu_",
       "<&mut board_rt::Uart as core::fmt::Write>::write_char"},
      {"_RNvXsX_NtCseDy1WexsRes_4core3fmtReNtB5_7Display3fmtCshjZvbn4dUbs_5greet", "<&str as core::fmt::Display>::fmt"},
      {"_RNvYNtCsjEFWVwU8kRx_8board_rt4UartNtNtCseDy1WexsRes_4core3fmt5Write9write_fmtB4_",
       "<board_rt::Uart as core::fmt::Write>::write_fmt"},
      // Closures, inherent impls, arrays, tuples, consts and fn pointers.
      {"_RNCNvCs1234_5greet4main0B3_", "greet::main::{closure#0}"},
      {"_RNvMNtCs1234_5greet4uartNtB2_4Uart3new", "<greet::uart::Uart>::new"},
      {"_RINvCs1234_5greet4fillAhj10_EB2_", "greet::fill::<[u8; 16]>"},
      {"_RINvCs1234_5greet4pairTmbEEB2_", "greet::pair::<(u32, bool)>"},
      {"_RINvCs1234_5greet4callFmEuEB2_", "greet::call::<fn(u32)>"},
  };
  for (const auto& c : cases) EXPECT_EQ(board::readable_symbol(c.symbol), c.name) << c.symbol;
}

TEST(RustDemangle, OtherNamesAndBrokenManglingsStayAsTheyAre) {
  const char* cases[] = {
      "main", "memcpy", "_start", "anon.1008b9bf1a8ef14f49ab90fcb6a4fd51.5.llvm.15136597427284079501",
      "_ZN3foo3barE",               // C++ (no hash)
      "_ZN4core3fmt5write",         // cut short
      "_ZN99core17h1cfbff82635cf1daE",  // a length past the end
      "_RNvCs_",                    // no identifier
      "_RNvCshjZvbn4dUbs_5gre",     // identifier cut short
      "_RB_",                       // a back-reference to itself
      "_RINvCs_3foo3bar",           // generics never closed
      "_R",
  };
  for (const char* symbol : cases) {
    EXPECT_FALSE(board::demangle_rust(symbol)) << symbol;
    EXPECT_EQ(board::readable_symbol(symbol), symbol);
  }
  // Deep nesting ends, without exhausting the stack.
  std::string deep = "_R";
  for (int i = 0; i < 100000; ++i) deep += "INv";
  EXPECT_FALSE(board::demangle_rust(deep));
}

}  // namespace
}  // namespace oak

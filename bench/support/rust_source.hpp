// Ordinary embedded Rust source for benchmarks that need a big file.
#pragma once

#include <string>

namespace oak::bench {

// Ordinary embedded Rust, repeated with varying names until `lines` long.
inline std::string rust_file(int lines) {
  static const char* const kChunk[] = {
      "/// Toggles the LED every `period` milliseconds.\n",
      "#[inline(never)]\n",
      "pub fn blink_%(led: &mut Led, period: u32) -> Result<(), Error> {\n",
      "    let mut count: u32 = 0x_ff_u32; // wraps on purpose\n",
      "    /* a block comment\n",
      "       over two lines */\n",
      "    while count > 0 {\n",
      "        led.toggle()?;\n",
      "        delay_ms(period);\n",
      "        println!(\"count = {}\", count);\n",
      "        count -= 1;\n",
      "    }\n",
      "    Ok(())\n",
      "}\n",
      "\n",
  };
  std::string out;
  int n = 0;
  for (int block = 0; n < lines; ++block) {
    for (const char* line : kChunk) {
      if (n++ >= lines) break;
      std::string s = line;
      if (const auto at = s.find('%'); at != std::string::npos) s.replace(at, 1, std::to_string(block));
      out += s;
    }
  }
  return out;
}

}  // namespace oak::bench

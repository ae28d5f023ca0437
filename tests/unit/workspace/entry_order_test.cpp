#include "workspace/entry_order.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace oak::workspace {
namespace {

TEST(NaturalLess, OrdersNumbersByValueAndLettersWithoutCase) {
  struct Case {
    const char* a;
    const char* b;
  };
  // Each pair in order: a before b, never b before a.
  const Case cases[] = {
      {"file2", "file10"},
      {"file9.rs", "file10.rs"},
      {"a", "B"},
      {"B", "c"},
      {"v1.2", "v1.10"},
      {"x", "x1"},
      {"1", "a"},
      {"file", "file.rs"},
      {"img007", "img8"},
      {"pin99999999999999999999", "pin100000000000000000000"},  // longer than any integer type
      {"file02", "file2x"},
      {"file2", "file02"},  // the same value: fewer leading zeros first
      {"README", "readme"},  // the same letters: bytes decide
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(natural_less(c.a, c.b)) << c.a << " < " << c.b;
    EXPECT_FALSE(natural_less(c.b, c.a)) << c.b << " < " << c.a;
  }
  EXPECT_FALSE(natural_less("same", "same"));
}

TEST(NaturalLess, SortsANameListAsAPersonWould) {
  std::vector<std::string> names = {"file10", "File1", "file2", "Makefile", "main.rs", "LICENSE-MIT", "build.rs",
                                    "LICENSE-APACHE", "file02"};
  std::sort(names.begin(), names.end(), natural_less);
  EXPECT_EQ(names, (std::vector<std::string>{"build.rs", "File1", "file2", "file02", "file10", "LICENSE-APACHE",
                                             "LICENSE-MIT", "main.rs", "Makefile"}));
}

}  // namespace
}  // namespace oak::workspace

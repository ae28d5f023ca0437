/*
 * Pins the exact JSON text that prompt_body makes from a prompt, then parses one result back to
 * show that the escaping loses nothing.
 */
#include "codegen/prompt_body.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace oak {
namespace {

struct Case {
  std::string name;
  std::string prompt;
  std::string body;
};

class PromptBody : public ::testing::TestWithParam<Case> {};

TEST_P(PromptBody, IsOneCompactMemberWithTheWireEscaping) {
  EXPECT_EQ(prompt_body(GetParam().prompt), GetParam().body);
}

// The controls case passes a length of 4 because its text begins with a zero byte and would
// otherwise end up empty. The literals split before "c" keep that letter from being read as
// another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, PromptBody,
    ::testing::Values(
        Case{"empty", "", R"({"prompt":""})"},
        Case{"sent_as_typed", "  Blink the LED  ", R"({"prompt":"  Blink the LED  "})"},
        Case{"quote_and_backslash", "say \"hi\" \\ now", R"({"prompt":"say \"hi\" \\ now"})"},
        Case{"short_escapes", "\b\t\n\f\r", R"({"prompt":"\b\t\n\f\r"})"},
        Case{"other_controls_lower_hex", std::string("\0\x01\x1b\x1f", 4), R"({"prompt":"\u0000\u0001\u001b\u001f"})"},
        Case{"delete_and_solidus_unescaped", "a/b\x7f", "{\"prompt\":\"a/b\x7f\"}"},
        Case{"non_ascii_unescaped", "grüße → 日本 😀", R"({"prompt":"grüße → 日本 😀"})"},
        // Bytes that are not UTF-8 become U+FFFD instead of failing the request.
        Case{"invalid_utf8_replaced", "ab\xFF" "c\xC3", "{\"prompt\":\"ab\xEF\xBF\xBD" "c\xEF\xBF\xBD\"}"}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(PromptBodyJson, ReadsBackAsTheSamePrompt) {
  const std::string prompt = "line one\nline \"two\"\t\\ 日本";
  const auto parsed = nlohmann::json::parse(prompt_body(prompt));
  // A size of one rules out members besides the prompt.
  ASSERT_EQ(parsed.size(), 1u);
  EXPECT_EQ(parsed.at("prompt").get<std::string>(), prompt);
}

}  // namespace
}  // namespace oak

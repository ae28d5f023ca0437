/*
 * Checks how a TOML settings text is edited in place: with_setting puts a value under a key,
 * without_setting takes the key out, and toml_syntax_error tells where a text fails to parse. The
 * first two return either the new text or an error with a message, and no file on disk is
 * involved. Tables of before and after texts are compared byte for byte, so comments, spacing and
 * line ends count as part of the result. Two plain tests at the end cover refusals.
 */
#include "settings/settings_file_edit.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace oak {
namespace {

using ::testing::HasSubstr;

// The value is TOML source, not plain text: a string carries its own quotes ("\"qwen\"") while a
// number is bare ("5"). The name ends up in the test's name, so it may hold just letters, digits
// and underscores and must be unique.
struct SetCase {
  const char* name;
  std::string before;
  const char* key;
  const char* value;
  std::string after;
};

class WithSetting : public ::testing::TestWithParam<SetCase> {};

TEST_P(WithSetting, ChangesOnlyTheSettingsValue) {
  const SetCase& c = GetParam();
  const auto edited = with_setting(c.before, c.key, c.value);
  // An assertion that stops the test, because the next lines read the edited text, which a failed
  // edit does not have.
  ASSERT_TRUE(edited) << edited.error().message;
  EXPECT_EQ(*edited, c.after);
  EXPECT_FALSE(toml_syntax_error(*edited)) << "the result must parse";
}

// An existing value is replaced where it stands, even when it spans lines. A new key goes after
// the last top-level value and before the first table header, since a line below [lab] would
// belong to lab. With no top-level value it goes above the comment attached to the table. A
// missing final line feed is supplied first, and a CRLF file gets a CRLF line.
INSTANTIATE_TEST_SUITE_P(
    Cases, WithSetting,
    ::testing::Values(
        SetCase{"missing_file", "", "model", "\"qwen\"", "model = \"qwen\"\n"},
        SetCase{"comments_and_trailing_comment_kept",
                "# my server\nmodel_server_url = \"http://a:8000\"   # the lab box\n\n# later\nmodel = \"x\"\n",
                "model_server_url", "\"http://b:8080\"",
                "# my server\nmodel_server_url = \"http://b:8080\"   # the lab box\n\n# later\nmodel = \"x\"\n"},
        SetCase{"quoted_key_and_literal_string", "'model' = 'old'  # pick\n", "model", "\"new\"",
                "'model' = \"new\"  # pick\n"},
        SetCase{"indented_value_with_unicode_before_it", "  \"é\" = 'ü€'\n  model = \"ä\" # c\n", "model",
                "\"ß\"", "  \"é\" = 'ü€'\n  model = \"ß\" # c\n"},
        SetCase{"multi_line_string_replaced_whole",
                "system_prompt = \"\"\"\nline one\nline two\"\"\" # long\nmodel = \"m\"\n", "system_prompt",
                "\"short\"", "system_prompt = \"short\" # long\nmodel = \"m\"\n"},
        SetCase{"new_key_after_the_last_top_level_setting_not_in_a_table",
                "a_unknown = 1\nmodel = \"m\"\n\n# the lab\n[lab]\nmodel = \"other\"\n", "theme", "\"light\"",
                "a_unknown = 1\nmodel = \"m\"\ntheme = \"light\"\n\n# the lab\n[lab]\nmodel = \"other\"\n"},
        SetCase{"key_only_inside_a_table_gets_a_top_level_line_above_the_tables_comment",
                "# header\n\n# about lab\n[lab]\nmodel = \"other\"\n", "model", "\"top\"",
                "# header\n\nmodel = \"top\"\n# about lab\n[lab]\nmodel = \"other\"\n"},
        SetCase{"no_final_line_feed", "model = \"m\"", "theme", "\"dark\"", "model = \"m\"\ntheme = \"dark\"\n"},
        SetCase{"only_comments", "# nothing yet\n", "max_fix_rounds", "5", "# nothing yet\nmax_fix_rounds = 5\n"},
        SetCase{"crlf_file_keeps_its_line_ends", "model = \"m\"\r\n", "theme", "\"dark\"",
                "model = \"m\"\r\ntheme = \"dark\"\r\n"},
        SetCase{"key_that_needs_quotes", "a = 1\n", "x y", "2", "a = 1\n\"x y\" = 2\n"},
        SetCase{"multi_line_array_is_the_last_setting", "x = [1,\n  2]\n[t]\n", "model", "\"m\"",
                "x = [1,\n  2]\nmodel = \"m\"\n[t]\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RemoveCase {
  const char* name;
  std::string before;
  const char* key;
  std::string after;
};

class WithoutSetting : public ::testing::TestWithParam<RemoveCase> {};

TEST_P(WithoutSetting, DropsTheSettingsLinesOnly) {
  const RemoveCase& c = GetParam();
  const auto edited = without_setting(c.before, c.key);
  ASSERT_TRUE(edited) << edited.error().message;
  EXPECT_EQ(*edited, c.after);
}

// Removal takes the trailing comment and all lines of a multi-line value along. A key found just
// inside [lab] counts as absent, which is a success with unchanged text.
INSTANTIATE_TEST_SUITE_P(
    Cases, WithoutSetting,
    ::testing::Values(
        RemoveCase{"one_line_with_comment", "# keep\nmodel = \"m\" # gone\ntheme = \"light\"\n", "model",
                   "# keep\ntheme = \"light\"\n"},
        RemoveCase{"multi_line_value", "a = 1\nsystem_prompt = '''\nx\ny'''\nb = 2\n", "system_prompt",
                   "a = 1\nb = 2\n"},
        RemoveCase{"absent_key_changes_nothing", "# only\n[lab]\nmodel = \"x\"\n", "model",
                   "# only\n[lab]\nmodel = \"x\"\n"},
        RemoveCase{"last_line_without_line_feed", "a = 1\nmodel = \"m\"", "model", "a = 1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsFileEdit, InvalidTomlIsRefusedWithItsLine) {
  const std::string text = "model = \"m\"\n# fine\ntheme = = \"light\"\n";
  const auto set = with_setting(text, "model", "\"n\"");
  ASSERT_FALSE(set);
  EXPECT_THAT(set.error().message, HasSubstr("line 3"));
  const auto removed = without_setting(text, "model");
  ASSERT_FALSE(removed);
  EXPECT_THAT(removed.error().message, HasSubstr("line 3"));
  const auto error = toml_syntax_error(text);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->line, 3u);
}

TEST(SettingsFileEdit, ATableNamedLikeASettingIsNotOverwritten) {
  // TOML forbids defining one key twice, so model = "m" cannot be added beside [model].
  const auto edited = with_setting("[model]\nname = \"x\"\n", "model", "\"m\"");
  ASSERT_FALSE(edited);
  EXPECT_THAT(edited.error().message, HasSubstr("table"));
}

}  // namespace
}  // namespace oak

/*
 * Builds the settings from three layers, each over the one before: built-in defaults, a TOML file,
 * then environment variables. One table, kFields, ties each setting's name to a member of
 * Settings; reading, checking, printing and spelling hints all go through it. A value is checked
 * before it is stored, so a refused one leaves the lower layer's value in place and adds a problem
 * instead of ending the load. The same checks vet a typed value before it becomes TOML text, and
 * the loaded result can be printed as TOML with each value's source.
 */
#include "settings/settings.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <toml++/toml.h>
#include <variant>

#include "settings/state_dir.hpp"
#include "util/file_io.hpp"
#include "util/text.hpp"

extern char** environ;

namespace oak {
namespace {

namespace fs = std::filesystem;

// A time-out beyond a day is surely a slip, and larger values would overflow
// the millisecond counts the network client works with.
constexpr double kMaxSeconds = 86400;

// Byte limits beyond a gibibyte are surely a slip (a runaway answer, a file
// no editor tab should hold).
constexpr std::uint64_t kMaxByteCount = std::uint64_t{1} << 30;

using Member = std::variant<std::string Settings::*, fs::path Settings::*, double Settings::*,
                            std::optional<double> Settings::*, std::uint64_t Settings::*, int Settings::*,
                            std::vector<std::string> Settings::*, bool Settings::*>;

// What is wrong with a text value, if anything.
using TextCheck = std::optional<std::string> (*)(std::string_view name, const std::string& value);

// One row of the settings table. The member pointer's type decides how a value is parsed, checked
// and printed, so a setting of a type already in Member needs a row here but no new branch.
struct Field {
  std::string_view name;
  Member member;
  // Called only for std::string members; null accepts any text.
  TextCheck check = nullptr;
  // For whole numbers: the largest value that is no slip, and its unit.
  std::uint64_t max_count = kMaxByteCount;
  // Begins with a space because it is put straight after the number, as in "from 1 to 1073741824
  // bytes"; an empty unit leaves the number bare.
  std::string_view unit = " bytes";
};

std::optional<std::string> check_theme(std::string_view name, const std::string& value) {
  if (value == "dark" || value == "light") return std::nullopt;
  return "`" + std::string(name) + "` must be \"dark\" or \"light\", found \"" + utf8_lossy(value) + "\"";
}

std::optional<std::string> check_protocol(std::string_view name, const std::string& value) {
  if (value == "oakbench" || value == "openai" || value == "ollama") return std::nullopt;
  return "`" + std::string(name) + "` must be \"oakbench\", \"openai\" or \"ollama\", found \"" +
         utf8_lossy(value) + "\"";
}

// In the order of kSettingNames.
const std::array<Field, std::size(kSettingNames)> kFields{{
    {kSettingNames[0], &Settings::model_server_url},
    {kSettingNames[1], &Settings::hal_path},
    {kSettingNames[2], &Settings::start_script_path},
    {kSettingNames[3], &Settings::stop_script_path},
    {kSettingNames[4], &Settings::gpio_template_url},
    {kSettingNames[5], &Settings::connect_timeout_seconds},
    {kSettingNames[6], &Settings::idle_timeout_seconds},
    {kSettingNames[7], &Settings::model_server_protocol, &check_protocol},
    {kSettingNames[8], &Settings::model},
    {kSettingNames[9], &Settings::system_prompt},
    {kSettingNames[10], &Settings::temperature},
    {kSettingNames[11], &Settings::max_answer_bytes},
    {kSettingNames[12], &Settings::max_open_bytes},
    {kSettingNames[13], &Settings::max_generation_seconds},
    {kSettingNames[14], &Settings::max_log_bytes},
    {kSettingNames[15], &Settings::max_fix_rounds},
    {kSettingNames[16], &Settings::serial_port},
    // Faster than any UART a board's USB bridge drives.
    {kSettingNames[17], &Settings::serial_baud, nullptr, 20'000'000, ""},
    {kSettingNames[18], &Settings::serial_max_lines, nullptr, 10'000'000, " lines"},
    {kSettingNames[19], &Settings::flash_command},
    {kSettingNames[20], &Settings::chip},
    {kSettingNames[21], &Settings::language_servers},
    {kSettingNames[22], &Settings::rust_analyzer_command},
    {kSettingNames[23], &Settings::clangd_command},
    {kSettingNames[24], &Settings::theme, &check_theme},
    {kSettingNames[25], &Settings::emulator_command},
}};

const Field* find_field(std::string_view name) {
  for (const Field& f : kFields)
    if (f.name == name) return &f;
  return nullptr;
}

std::optional<std::string> env_value(const Environment& env, std::string_view name) {
  // An empty variable counts as unset, as with XDG_CONFIG_HOME.
  const auto it = env.find(std::string(name));
  if (it == env.end() || it->second.empty()) return std::nullopt;
  return it->second;
}

fs::path expand_home(const std::string& text, const fs::path& home) {
  if (text == "~") return home;
  // Only "~" and "~/..." are expanded: "~/a" becomes home / "a", while "~user/a" stays as written.
  // The slash is cut off too, since joining a path with an absolute one would drop home.
  if (text.size() >= 2 && text[0] == '~' && text[1] == '/') return home / text.substr(2);
  return fs::path(text);
}

std::string format_seconds(double seconds) {
  std::array<char, 64> buf{};
  // std::to_chars gives the shortest text that reads back as the same number, whatever the locale:
  // 10.0 becomes "10" and 0.5 stays "0.5". Temperatures are written this way as well.
  const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), seconds);
  if (ec != std::errc()) return "?";
  return std::string(buf.data(), end);
}

std::string backticked(std::string_view name) { return "`" + std::string(name) + "`"; }

// Empty when `seconds` is usable, else what is wrong with it.
std::optional<std::string> check_seconds(std::string_view name, double seconds) {
  // std::from_chars and TOML both accept infinity and NaN, so they can get this far. Zero is
  // refused; 86400 is the largest value accepted.
  if (std::isfinite(seconds) && seconds > 0 && seconds <= kMaxSeconds) return std::nullopt;
  return backticked(name) + " must be greater than 0 and at most " + format_seconds(kMaxSeconds) +
         " seconds, found " + format_seconds(seconds);
}

std::optional<std::string> check_temperature(std::string_view name, double value) {
  if (std::isfinite(value) && value >= 0 && value <= 2) return std::nullopt;
  return backticked(name) + " must be from 0 to 2, found " + format_seconds(value);
}

std::optional<std::string> check_count(const Field& field, std::uint64_t value) {
  if (value >= 1 && value <= field.max_count) return std::nullopt;
  return backticked(field.name) + " must be from 1 to " + std::to_string(field.max_count) + std::string(field.unit) +
         ", found " + std::to_string(value);
}

// An argument vector as TOML writes it: ["probe-rs", "run", "{elf}"].
std::string toml_array(const std::vector<std::string>& words) {
  std::string out = "[";
  for (const auto& w : words) out += (out.size() > 1 ? ", " : "") + quoted_text(utf8_lossy(w), QuoteStyle::toml);
  return out + "]";
}

// The words of a TOML array of strings; none when `node` is not one.
std::optional<std::vector<std::string>> string_array(const toml::node& node) {
  const auto* array = node.as_array();
  if (!array) return std::nullopt;
  std::vector<std::string> words;
  for (const auto& item : *array) {
    const auto* str = item.as_string();
    // One item of another type spoils the whole array, so a command is never stored with words
    // left out. An empty array is accepted and gives an empty list.
    if (!str) return std::nullopt;
    words.push_back(str->get());
  }
  return words;
}

// Rounds beyond this would only spend the model's time on one program.
constexpr std::int64_t kMaxRounds = 20;

std::optional<std::string> check_rounds(std::string_view name, std::int64_t value) {
  // Zero is allowed here, unlike for counts: it means one build and no fix round.
  if (value >= 0 && value <= kMaxRounds) return std::nullopt;
  return backticked(name) + " must be a whole number from 0 to " + std::to_string(kMaxRounds) + ", found " +
         std::to_string(value);
}

// Reads a whole number that must fill the text, apart from spaces and tabs around it. " 30 " gives
// 30; "30s", "-1", "+1", an empty text and a number beyond 64 bits give none.
std::optional<std::uint64_t> parse_count(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Follows the rules of parse_count for decimal numbers, temperatures included. "1." and "1e3" are
// read as 1 and 1000; "inf" and "nan" are read too and left to the range checks.
std::optional<double> parse_seconds(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::string_view type_phrase(toml::node_type type) {
  switch (type) {
    case toml::node_type::string: return "a string";
    case toml::node_type::integer: return "an integer";
    case toml::node_type::floating_point: return "a floating-point number";
    case toml::node_type::boolean: return "a boolean";
    case toml::node_type::date: return "a date";
    case toml::node_type::time: return "a time";
    case toml::node_type::date_time: return "a date-time";
    case toml::node_type::table: return "a table";
    case toml::node_type::array: return "an array";
    case toml::node_type::none: break;
  }
  return "nothing";
}

// Counts the single-character insertions, deletions and substitutions that turn a into b. One row
// of the usual table is kept: before pass i, row[j] is the distance from a's first i - 1
// characters to b's first j. "modle" to "model" is 2, since a swap of neighbours costs two edits.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // The loop overwrites the row in place, so the old value up and to the left has to be carried
    // along; for j = 1 that is the old row[0].
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The order of the cases matters: a table and api_key get their own explanation before the
// spelling search, and the full list of names is the last resort.
std::string unknown_key_message(std::string_view key, const toml::node& node) {
  std::string message = "unknown setting " + backticked(key);
  if (node.is_table()) return message + " (a table); settings are plain keys, before any [table] header";
  if (key == "api_key")
    return message + "; the API key is read only from the environment variable " + std::string(kApiKeyVariable) +
           ", so that it is never stored in a file";
  const Field* closest = nullptr;
  std::size_t best = 4;  // farther than three edits is not a typo
  for (const Field& f : kFields) {
    // Strictly smaller, so among equally close names the first in the table wins.
    const std::size_t d = edit_distance(key, f.name);
    if (d < best) best = d, closest = &f;
  }
  if (closest) return message + "; did you mean " + backticked(closest->name) + "?";
  message += "; known settings are";
  for (const Field& f : kFields) message += (&f == kFields.data() ? " " : ", ") + std::string(f.name);
  return message;
}

// Applies a value given as text (from the environment). Returns what is
// wrong with it, if anything.
std::optional<std::string> apply_text(Settings& s, const Field& field, const std::string& text,
                                      const fs::path& home) {
  // std::visit calls the lambda with the pointer the field holds; it is compiled once for each
  // type in Member, and T selects the branch that fits. The branches check first and assign last,
  // so a refused text leaves s unchanged.
  return std::visit(
      [&](auto member) -> std::optional<std::string> {
        using T = std::remove_reference_t<decltype(s.*member)>;
        if constexpr (std::is_same_v<T, std::string>) {
          if (field.check)
            if (auto wrong = field.check(field.name, text)) return wrong;
          s.*member = text;
        } else if constexpr (std::is_same_v<T, fs::path>) {
          s.*member = expand_home(text, home);
        } else if constexpr (std::is_same_v<T, bool>) {
          if (text == "true" || text == "1") s.*member = true;
          else if (text == "false" || text == "0") s.*member = false;
          else return backticked(field.name) + " must be true or false, found \"" + utf8_lossy(text) + "\"";
        } else if constexpr (std::is_same_v<T, std::optional<double>>) {
          const auto value = parse_seconds(text);
          if (!value) return backticked(field.name) + " must be a number, found \"" + utf8_lossy(text) + "\"";
          if (auto wrong = check_temperature(field.name, *value)) return wrong;
          s.*member = *value;
        } else if constexpr (std::is_same_v<T, std::uint64_t>) {
          const auto value = parse_count(text);
          if (!value) return backticked(field.name) + " must be a whole number, found \"" + utf8_lossy(text) + "\"";
          if (auto wrong = check_count(field, *value)) return wrong;
          s.*member = *value;
        } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
          // The file's form, ["probe-rs", "run", "{elf}"], or words split at spaces.
          const std::string_view trimmed = trim_unicode_whitespace(text);
          // A leading bracket commits to the array form: a text such as "[a" is then an error and
          // is not split into words.
          if (trimmed.starts_with('[')) {
            // A TOML document cannot be a bare value, so the array is parsed as the value of a
            // throwaway key v.
            const std::string wrapped = "v = " + std::string(trimmed);
#if TOML_EXCEPTIONS
            std::optional<std::vector<std::string>> words;
            try {
              const toml::table table = toml::parse(wrapped);
              words = string_array(*table.get("v"));
            } catch (const toml::parse_error&) {
            }
#else
            auto parsed = toml::parse(wrapped);
            const auto words = parsed ? string_array(*parsed.table().get("v")) : std::nullopt;
#endif
            if (!words)
              return backticked(field.name) + " must be an array of strings, found \"" + utf8_lossy(text) + "\"";
            s.*member = *words;
          } else {
            std::vector<std::string> words;
            std::size_t at = 0;
            while (at < trimmed.size()) {
              // When no space is left, find() gives npos and min() turns it into the text's end.
              // In "a  b" the words are 0 to 1 and 3 to 4; at position 2 the stretch is empty and
              // is skipped. Quotes have no meaning here, so an argument containing a space needs
              // the array form.
              const std::size_t end = std::min(trimmed.find(' ', at), trimmed.size());
              if (end > at) words.emplace_back(trimmed.substr(at, end - at));
              at = end + 1;
            }
            s.*member = std::move(words);
          }
        } else if constexpr (std::is_same_v<T, int>) {
          const auto value = parse_count(text);
          if (!value) return backticked(field.name) + " must be a whole number, found \"" + utf8_lossy(text) + "\"";
          // Cut to 21 before the cast, since a value above the signed 64-bit range would turn
          // negative. The cut keeps the verdict: 3 stays 3, and anything above 20 still fails
          // check_rounds.
          const auto count = static_cast<std::int64_t>(std::min<std::uint64_t>(*value, kMaxRounds + 1));
          if (auto wrong = check_rounds(field.name, count)) return wrong;
          s.*member = static_cast<int>(count);
        } else {
          const auto seconds = parse_seconds(text);
          if (!seconds) return backticked(field.name) + " must be a number, found \"" + utf8_lossy(text) + "\"";
          if (auto wrong = check_seconds(field.name, *seconds)) return wrong;
          s.*member = *seconds;
        }
        return std::nullopt;
      },
      field.member);
}

// Applies a value from the file. Returns what is wrong with it, if anything.
std::optional<std::string> apply_node(Settings& s, const Field& field, const toml::node& node,
                                      const fs::path& home) {
  // Dispatches on the member's type as apply_text does, but the node already has a TOML type, so a
  // number in quotes is refused here while the environment's text is parsed.
  return std::visit(
      [&](auto member) -> std::optional<std::string> {
        using T = std::remove_reference_t<decltype(s.*member)>;
        if constexpr (std::is_same_v<T, double> || std::is_same_v<T, std::optional<double>>) {
          double number = 0;
          if (const auto* i = node.as_integer()) {
            number = static_cast<double>(i->get());
          } else if (const auto* f = node.as_floating_point()) {
            number = f->get();
          } else {
            return backticked(field.name) + " must be a number, found " + std::string(type_phrase(node.type()));
          }
          const auto wrong = std::is_same_v<T, double> ? check_seconds(field.name, number)
                                                        : check_temperature(field.name, number);
          if (wrong) return wrong;
          s.*member = number;
          return std::nullopt;
        } else if constexpr (std::is_same_v<T, std::uint64_t>) {
          const auto* i = node.as_integer();
          if (!i) return backticked(field.name) + " must be a whole number, found " + std::string(type_phrase(node.type()));
          // TOML integers are signed, and casting -1 would give 18446744073709551615. Mapping
          // negatives to 0 puts them below check_count's minimum of 1 instead.
          const std::uint64_t count = i->get() < 0 ? 0 : static_cast<std::uint64_t>(i->get());
          if (auto wrong = check_count(field, count)) return wrong;
          s.*member = count;
          return std::nullopt;
        } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
          auto words = string_array(node);
          if (!words)
            return backticked(field.name) + " must be an array of strings, found " + std::string(type_phrase(node.type()));
          s.*member = std::move(*words);
          return std::nullopt;
        } else if constexpr (std::is_same_v<T, bool>) {
          const auto* b = node.as_boolean();
          if (!b) return backticked(field.name) + " must be true or false, found " + std::string(type_phrase(node.type()));
          s.*member = b->get();
          return std::nullopt;
        } else if constexpr (std::is_same_v<T, int>) {
          const auto* i = node.as_integer();
          if (!i) return backticked(field.name) + " must be a whole number, found " + std::string(type_phrase(node.type()));
          if (auto wrong = check_rounds(field.name, i->get())) return wrong;
          s.*member = static_cast<int>(i->get());
          return std::nullopt;
        } else {
          const auto* str = node.as_string();
          if (!str)
            return backticked(field.name) + " must be a string, found " + std::string(type_phrase(node.type()));
          // Texts and paths take the environment's route from here, so the field's check and the
          // expansion of "~" hold for both sources.
          return apply_text(s, field, str->get(), home);
        }
      },
      field.member);
}

struct LineProblem {
  std::size_t line;
  std::string what;
};

// Reads the settings of the file's text into `loaded`, reporting problems by line.
void load_text(std::string_view bytes, const std::string& where, const fs::path& home, LoadedSettings& loaded) {
  // The whole text is parsed before any setting is applied, so a syntax error leaves
  // loaded.settings as it was and yields a single problem with its line.
  toml::table table;
#if TOML_EXCEPTIONS
  try {
    table = toml::parse(bytes, std::string_view(where));
  } catch (const toml::parse_error& e) {
    loaded.problems.push_back({where + ":" + std::to_string(e.source().begin.line),
                               std::string(e.description()) + "; no setting was read from this file"});
    return;
  }
#else
  auto parsed = toml::parse(bytes, std::string_view(where));
  if (!parsed) {
    loaded.problems.push_back({where + ":" + std::to_string(parsed.error().source().begin.line),
                               std::string(parsed.error().description()) + "; no setting was read from this file"});
    return;
  }
  table = std::move(parsed).table();
#endif

  // The table is ordered by key; problems read best in the file's order.
  std::vector<LineProblem> found;
  for (auto&& [key, node] : table) {
    const std::size_t line = key.source().begin.line;
    const Field* field = find_field(key.str());
    if (!field) {
      found.push_back({line, unknown_key_message(key.str(), node)});
      continue;
    }
    // A refused value is reported and the loop goes on, so one bad line does not cost the others.
    // A source is entered only after success, and that entry is what later marks the setting as
    // supplied.
    if (auto wrong = apply_node(loaded.settings, *field, node, home)) {
      found.push_back({line, *wrong});
      continue;
    }
    loaded.sources[std::string(field->name)] = SettingSource::file;
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const LineProblem& a, const LineProblem& b) { return a.line < b.line; });
  for (auto& p : found) loaded.problems.push_back({where + ":" + std::to_string(p.line), std::move(p.what)});
}

// Reads the file's settings into `loaded`, reporting problems by line.
void load_file(const fs::path& path, const fs::path& home, LoadedSettings& loaded) {
  const std::string where = path_display(path);
  std::error_code ec;
  const auto status = fs::status(path, ec);
  // A missing file is normal and leaves the defaults without a word. Other trouble with the path
  // does not end here but goes on to the read below.
  if (status.type() == fs::file_type::not_found) return;
  // Set before the folder and read checks: something is there, so finish_loading must not add that
  // the file was not found.
  loaded.file_found = true;
  if (fs::is_directory(status)) {
    loaded.problems.push_back({where, "is a folder, not a settings file"});
    return;
  }
  auto bytes = read_whole_file(path);
  if (!bytes) {
    loaded.problems.push_back({where, "could not be read: " + bytes.error().message});
    return;
  }
  load_text(*bytes, where, home, loaded);
}

std::string toml_string(std::string_view text) { return quoted_text(text, QuoteStyle::toml); }

std::string_view source_name(SettingSource source) {
  switch (source) {
    case SettingSource::file: return "file";
    case SettingSource::environment: return "environment";
    case SettingSource::default_value: break;
  }
  return "default";
}

}  // namespace

const std::string_view kDefaultSystemPrompt =
    "You write firmware in Rust for a RISC-V development board: target riscv64imac-unknown-none-elf, "
    "one RAM region of 128 KiB at 0x80000000. Answer with one complete src/main.rs in a single ```rust "
    "block: a #![no_std], #![no_main] program with a riscv-rt #[entry] function that never returns, "
    "embedded-hal 1.0 traits for pins and delays, and a panic handler such as panic-halt. When the "
    "request includes the current src/main.rs, change that program as asked and answer with the whole "
    "new file. Keep any explanation short and outside the code block.";

bool LoadedSettings::was_supplied(std::string_view name) const {
  return std::find(supplied.begin(), supplied.end(), name) != supplied.end();
}

// A name without an entry counts as default; this includes a setting whose given values were all
// refused.
SettingSource LoadedSettings::source_of(std::string_view name) const {
  const auto it = sources.find(name);
  return it == sources.end() ? SettingSource::default_value : it->second;
}

// Sets what depends on the home folder along with other starting values; members not named here
// keep the initializers of Settings.
Settings default_settings(const fs::path& home) {
  Settings s;
  s.model_server_url = "http://127.0.0.1:8000";
  s.hal_path = home / "corvane_riscv_hal" / "riscv_hal";
  s.start_script_path = home / "Desktop" / "riscv.sh";
  s.stop_script_path = home / "Desktop" / "cleanup_flash_debug.sh";
  s.gpio_template_url = "";
  s.connect_timeout_seconds = 10;
  s.idle_timeout_seconds = 120;
  s.system_prompt = std::string(kDefaultSystemPrompt);
  return s;
}

// HOME wins over the user database, so a caller can redirect the folder through env. An empty path
// comes back when neither gives one.
fs::path home_directory(const Environment& env) {
  if (auto home = env_value(env, "HOME")) return fs::path(*home);
  std::array<char, 4096> buf{};
  passwd entry{};
  passwd* result = nullptr;
  // A zero return alone is not enough: getpwuid_r also returns 0 with a null result when the user
  // has no entry. pw_dir points into buf, so the path is copied out before returning.
  if (getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir)
    return fs::path(result->pw_dir);
  return {};
}

fs::path settings_file_path(const Environment& env) {
  const fs::path home = home_directory(env);
  if (auto explicit_file = env_value(env, kSettingsFileVariable)) return expand_home(*explicit_file, home);
#ifdef __APPLE__
  return home / "Library" / "Application Support" / "OAKBENCH" / "settings.toml";
#else
  // A relative XDG_CONFIG_HOME is invalid and must be ignored.
  if (auto xdg = env_value(env, "XDG_CONFIG_HOME"); xdg && fs::path(*xdg).is_absolute())
    return fs::path(*xdg) / "oakbench" / "settings.toml";
  return home / ".config" / "oakbench" / "settings.toml";
#endif
}

// "max_log_bytes" becomes "OAKBENCH_MAX_LOG_BYTES". Letters are shifted by hand, which keeps the
// result free of the locale; digits and underscores pass through.
std::string environment_variable_for(std::string_view name) {
  std::string var = "OAKBENCH_";
  for (const char c : name) var += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return var;
}

namespace {

// The environment's layer over what the file gave, then what no file holds.
void finish_loading(const Environment& env, const fs::path& home, LoadedSettings& loaded) {
  // The user named this file; not finding it is worth saying.
  if (!loaded.file_found && env_value(env, kSettingsFileVariable))
    loaded.problems.push_back({path_display(loaded.file), "settings file not found (named by " +
                                                              std::string(kSettingsFileVariable) + ")"});

  // Runs after the file was read, so a good variable replaces the file's value and source. A bad
  // one changes neither, and the file's value, or the default, stays in force.
  for (const Field& field : kFields) {
    const std::string var = environment_variable_for(field.name);
    const auto text = env_value(env, var);
    if (!text) continue;
    if (auto wrong = apply_text(loaded.settings, field, *text, home)) {
      loaded.problems.push_back({var, *wrong});
      continue;
    }
    loaded.sources[std::string(field.name)] = SettingSource::environment;
  }

  for (const Field& field : kFields)
    if (loaded.sources.count(field.name)) loaded.supplied.emplace_back(field.name);
  // No row of kFields points to api_key, so the file cannot set it and settings_rows() does not
  // list it.
  loaded.settings.api_key = env_value(env, kApiKeyVariable).value_or("");
  loaded.settings.state_directory = state_directory(env);
  loaded.settings.cache_directory = cache_directory(env);
}

}  // namespace

// The order is fixed: defaults first, because a refused value falls back to what is already
// stored; the environment last, because it wins. Problems are collected along the way, so a bad
// file still gives a full set of settings.
LoadedSettings load_settings(const Environment& env) {
  const fs::path home = home_directory(env);
  LoadedSettings loaded;
  loaded.settings = default_settings(home);
  loaded.file = settings_file_path(env);
  load_file(loaded.file, home, loaded);
  finish_loading(env, home, loaded);
  return loaded;
}

// Applies the same layers as load_settings, but to bytes the caller already holds; `file` only
// names them in problems and in the result.
LoadedSettings load_settings_text(const Environment& env, const fs::path& file, std::string_view bytes) {
  const fs::path home = home_directory(env);
  LoadedSettings loaded;
  loaded.settings = default_settings(home);
  loaded.file = file;
  // Counts as found, or finish_loading could report the named settings file as missing.
  loaded.file_found = true;
  load_text(bytes, path_display(file), home, loaded);
  finish_loading(env, home, loaded);
  return loaded;
}

// Runs the typed text through the same checks as an environment variable, on a throwaway Settings,
// and gives the value's TOML form. An unknown name or a refused text comes back as the error.
Result<std::string> setting_toml_value(std::string_view name, std::string_view typed) {
  const Field* field = find_field(name);
  if (!field) return Error{"unknown setting " + backticked(name)};
  Settings scratch;
  // The home folder only expands "~", which the file keeps as typed.
  if (auto wrong = apply_text(scratch, *field, std::string(typed), fs::path("/"))) return Error{*wrong};
  // Numbers and lists are written as read, so "1." or " 30" never reach the file.
  return std::visit(
      [&](auto member) -> std::string {
        using T = std::remove_cvref_t<decltype(scratch.*member)>;
        // Texts and paths are quoted as typed, because the scratch path already has its "~"
        // replaced. Numbers come from scratch: " 30" is written as 30 and "1." as 1.
        if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, fs::path>)
          return toml_string(typed);
        else if constexpr (std::is_same_v<T, std::vector<std::string>>)
          return toml_array(scratch.*member);
        else if constexpr (std::is_same_v<T, bool>)
          return scratch.*member ? "true" : "false";
        else if constexpr (std::is_same_v<T, std::uint64_t> || std::is_same_v<T, int>)
          return std::to_string(scratch.*member);
        else if constexpr (std::is_same_v<T, std::optional<double>>)
          return format_seconds((scratch.*member).value_or(0));
        else
          return format_seconds(scratch.*member);
      },
      field->member);
}

Environment process_environment() {
  Environment env;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    const auto eq = text.find('=');
    if (eq == std::string_view::npos) continue;
    // Split at the first equals sign only, so "A=b=c" gives the name A and the value b=c.
    env.emplace(std::string(text.substr(0, eq)), std::string(text.substr(eq + 1)));
  }
  return env;
}

std::string describe(const SettingsProblem& problem) {
  if (problem.where.empty()) return problem.what;
  return problem.where + ": " + problem.what;
}

// Gives one row per kFields entry in the table's order, which effective_settings_toml relies on to
// index both together. An unset optional gives an empty string; texts and paths come unquoted,
// lists already in TOML form.
std::vector<std::pair<std::string, std::string>> settings_rows(const Settings& settings) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (const Field& field : kFields) {
    std::string value = std::visit(
        [&](auto member) -> std::string {
          using T = std::remove_cvref_t<decltype(settings.*member)>;
          if constexpr (std::is_same_v<T, std::string>) return utf8_lossy(settings.*member);
          else if constexpr (std::is_same_v<T, fs::path>) return path_display(settings.*member);
          else if constexpr (std::is_same_v<T, bool>) return settings.*member ? "true" : "false";
          else if constexpr (std::is_same_v<T, std::uint64_t> || std::is_same_v<T, int>)
            return std::to_string(settings.*member);
          else if constexpr (std::is_same_v<T, std::optional<double>>)
            return settings.*member ? format_seconds(*(settings.*member)) : std::string();
          else if constexpr (std::is_same_v<T, std::vector<std::string>>) return toml_array(settings.*member);
          else return format_seconds(settings.*member);
        },
        field.member);
    rows.emplace_back(std::string(field.name), std::move(value));
  }
  return rows;
}

namespace {

// Text for one comment line of the printout. A comment ends at a line break
// and TOML allows no other control character but tab in it, while a file
// name or a value in a problem may hold any: those are written as escapes.
std::string comment_text(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : utf8_lossy(text)) {
    // The cast matters where char is signed: the bytes of non-ASCII letters would be negative
    // there and pass for control characters.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace

std::string effective_settings_toml(const LoadedSettings& loaded) {
  std::string out =
      "# settings file: " + comment_text(path_display(loaded.file)) + (loaded.file_found ? "" : " (not found)") + "\n";
  const auto rows = settings_rows(loaded.settings);
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    const Member& member = kFields[i].member;
    const std::string source(source_name(loaded.source_of(kFields[i].name)));
    // Texts still need quotes, while the other rows are already in TOML form. The flag also tells
    // an empty text, which is printed as "", from an optional that is not set.
    const bool text = std::holds_alternative<std::string Settings::*>(member) ||
                      std::holds_alternative<fs::path Settings::*>(member);
    // An unset optional value has no TOML form; a comment keeps the output valid.
    if (!text && rows[i].second.empty()) {
      out += "# " + rows[i].first + " is not set  # " + source + "\n";
      continue;
    }
    out += rows[i].first + " = " + (text ? toml_string(rows[i].second) : rows[i].second) + "  # " + source + "\n";
  }
  // Problems come last, one comment line each; comment_text keeps a line break inside a value from
  // starting a line that would be read as a setting.
  for (const auto& problem : loaded.problems) out += "# problem: " + comment_text(describe(problem)) + "\n";
  return out;
}

}  // namespace oak

/*
 * Collects words in one pass, ending each at the first non-alphanumeric byte.
 */
#include "words.hpp"

#include <cctype>

namespace oak::model_server {

std::vector<std::string> lower_case_words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (const char ch : text) {
    // std::isalnum is undefined for negative values other than EOF, which a plain char may hold.
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c)) {
      word += static_cast<char>(std::tolower(c));
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      // A moved-from string's content is unspecified.
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

}  // namespace oak::model_server

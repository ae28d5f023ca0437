#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace oak::model_server {

// The runs of ASCII letters and digits in `text`, lower-cased, in order.
std::vector<std::string> lower_case_words(std::string_view text);

}  // namespace oak::model_server

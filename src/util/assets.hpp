#pragma once

#include <optional>
#include <string_view>

namespace oak::assets {

// Bytes of a file compiled in from assets/, by its path below that folder
// ("templates/memory.x"), or nothing when there is no such asset.
std::optional<std::string_view> find(std::string_view path);

}  // namespace oak::assets

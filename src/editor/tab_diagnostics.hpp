#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "build/diagnostics.hpp"

namespace oak::build {
class Problems;
}

namespace oak::editor {

struct TabEditor;

// The last build's diagnostics for the tab showing `path`, numbered in
// `text` (the tab's text as its editor holds it now). Taken up again when a
// new build's problems arrive: a tab whose text already differs from the
// file as built carries them over that difference.
const std::vector<build::Diagnostic>& tab_diagnostics(TabEditor& editor, std::string_view text,
                                                      const std::filesystem::path& path,
                                                      const build::Problems& problems);

}  // namespace oak::editor

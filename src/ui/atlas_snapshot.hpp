#pragma once

#include <imgui.h>

#include "fonts/atlas_file.hpp"

namespace oak::ui {

// The texture and glyph tables of a built atlas (recipe and inputs are the
// caller's to fill in).
font_cache::Atlas snapshot_atlas(const ImFontAtlas& atlas);

// Makes `atlas` the built atlas `cached` describes, without any font file.
// False (and `atlas` left empty) when the cache does not fit this build of
// the toolkit.
bool restore_atlas(ImFontAtlas& atlas, const font_cache::Atlas& cached);

}  // namespace oak::ui

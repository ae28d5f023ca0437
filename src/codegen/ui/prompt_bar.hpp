#pragma once

#include <string>

namespace oak {

// What the user asked of the prompt bar in this frame.
enum class PromptBarAction { none, send, stop };

// The prompt field and its "Run Prompt" button, drawn into the current
// layout. Enter in the field or the button asks to send `prompt`; Escape
// asks to stop a generation while `generating`. The caller acts on it.
PromptBarAction render_prompt_bar(std::string& prompt, bool& prompt_focused, bool generating);

}  // namespace oak

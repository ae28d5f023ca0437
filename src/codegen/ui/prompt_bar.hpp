#pragma once

#include <string>

namespace oak {

// What the user asked of the prompt bar in this frame.
enum class PromptBarAction { none, send, send_and_fix, stop };

// The prompt field with its "Run Prompt" and "🛠 Run & Fix" buttons, drawn
// into the current layout. Enter in the field or the first button asks to
// send `prompt`, Ctrl+Enter or the second to send it and fix the build;
// Escape asks to stop a generation while `generating`. The caller acts on it.
PromptBarAction render_prompt_bar(std::string& prompt, bool& prompt_focused, bool generating);

}  // namespace oak

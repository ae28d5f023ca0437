#pragma once

#include "util/gui_context.hpp"

namespace oak {
class MyApp;

// Hands code that replaced a file to the file's open tabs, each taking it as
// one undoable edit. Called at the start of every frame.
void take_landed_code(MyApp& app);

// "↩ Restore Previous main.rs": the previous kept version of the target
// src/main.rs goes back into the file (and its tabs, undoably); the text it
// replaces is kept too.
void restore_previous_code(MyApp& app);

// "🧹 New Conversation": earlier prompts of the project are no longer sent.
void new_conversation(MyApp& app);

// Asks the server for its models in the background, for the settings panel.
void fetch_models(MyApp& app, const GuiContextHandle& ctx);

// "⏹ Stop": stops a running generation and a running build.
void stop_running_work(MyApp& app);
bool running_work_can_stop(const MyApp& app);

}  // namespace oak

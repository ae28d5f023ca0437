#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "tooling/project_files.hpp"
#include "util/gui_context.hpp"

namespace oak {
class MyApp;
struct Tab;

// "💾 Save File": formats a project's src/main.rs, writes the active tab
// safely and, for a main source, regenerates the board's project files.
void save_active_tab(MyApp& app);

// After the board's files were written around a program: a new manifest
// replaces the text of its tab, and the project becomes the one last saved
// into.
void take_up_project_files(MyApp& app, const tooling::ProjectFilesWritten& written);

// "💾 Save Output to File": the output log to output.txt in the working
// directory, opened as a new tab. An existing output.txt is replaced only
// when `replace` (the window asks first); a link there is never written.
void save_output_to_file(MyApp& app, bool replace = false);

// "🛠 Run Prompt & Fix": a prompt about GPIO opens the GPIO dialog as "Run
// Prompt" does; any other starts a loop that generates, saves and builds
// the program, sending the errors back until it builds (runfix/).
void run_prompt_and_fix(MyApp& app, const GuiContextHandle& ctx);

// Whether a generation runs, alone or as a Run & Fix round: Escape stops it.
bool generating(const MyApp& app);

// "📥 Paste to Current File": appends `text` to the active tab.
void paste_to_active_tab(MyApp& app, const std::string& text);

// "⏹ Stop": stops a running generation and a running build.
void stop_running_work(MyApp& app);
bool running_work_can_stop(const MyApp& app);

// "🔧 Build & Run Project" (F5, Ctrl+B): builds the build folder unless
// other work runs; returns whether it started.
bool build_project(MyApp& app, const GuiContextHandle& ctx);

// "⬆️ Upload to Board" (Ctrl+U): builds the build folder for the board and
// flashes it, unless other work runs; returns whether it started.
bool upload_to_board(MyApp& app, const GuiContextHandle& ctx);

// "🧪 Run in Emulator" / "🐞 Debug in Emulator": builds the build folder as
// the build does, then runs the program in QEMU with its output in the
// Serial view; a debug run waits for GDB, opened in a terminal.
void run_in_emulator(MyApp& app, const GuiContextHandle& ctx, bool debug);

// "🩺 Check Setup": checks the tool chain and the model server as a job;
// the welcome shows the result, and `in_log` also puts it into the output
// log and the status line (the welcome is hidden while a tab is open).
void check_setup(MyApp& app, bool in_log);

// Ctrl+Tab / Ctrl+Shift+Tab: the next (step 1) or previous (-1) tab.
void switch_tab(MyApp& app, int step);

// The folder "🔧 Build & Run Project" builds now: the project of the active
// tab, else the one last saved into, else the first open folder, else
// `current_folder` (see build::choose_build_folder).
std::filesystem::path build_folder(const MyApp& app);

// "📂 Open Folder" after the user chose `folder`: it joins this window's
// open folders (once) and heads the recent folders.
void open_folder(MyApp& app, const std::filesystem::path& folder);

}  // namespace oak

#pragma once

#include <filesystem>

namespace oak {

struct FolderPick {
  enum class Outcome { Chosen, Cancelled, Unavailable };
  Outcome outcome = Outcome::Unavailable;
  std::filesystem::path folder;
};

// Shows the platform's own folder picker and waits for the user: on macOS
// the system's "choose folder" dialog, on Linux zenity or kdialog when one
// is installed. Unavailable when the platform has none or none of them
// could show itself, so the caller can offer its own.
FolderPick pick_folder_natively();

}  // namespace oak

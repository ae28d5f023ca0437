#pragma once

#include <filesystem>
#include <string>

namespace oak::save_detail {

// The folder a save of `target` writes its temporary file in.
std::filesystem::path folder_of(const std::filesystem::path& target);

// A new, empty file beside `target` named ".<name>.oakbench-" and eight hex
// digits, opened for writing and locked (flock) until the descriptor is
// closed, which marks it as belonging to a running save; its path goes to
// `temp`. Gives the descriptor, or -1 with errno set. Created with mode 0600:
// the caller widens it once the text is written.
int create_save_temporary(const std::filesystem::path& target, std::string& temp);

// Removes the temporary files that killed saves left in `target`'s folder:
// those no running save holds locked (on a file system without locks, none).
// Failures are ignored.
void remove_stale_save_temporaries(const std::filesystem::path& target);

}  // namespace oak::save_detail

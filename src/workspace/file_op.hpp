#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace oak {

// What the tree's context menus ask a name for.
enum class FileOpKind { NewFile, NewFolder, Rename };

// The pending new-file / new-folder / rename operation of the tree's menus.
struct FileOpState {
  std::optional<std::filesystem::path> target;
  std::optional<FileOpKind> op;
  std::string input;

  bool pending() const { return target.has_value() && op.has_value(); }
};

}  // namespace oak

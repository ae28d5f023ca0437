// The project panel's flat list of rows against the trees and open folders
// it stands for.
#include "workspace/tree_rows_list.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace oak::workspace {
namespace {

// Ids that differ per name and scope, as the toolkit's do.
std::uint32_t fake_hash(std::string_view label, std::uint32_t scope) {
  std::uint32_t h = scope * 16777619u + 2166136261u;
  for (const char c : label) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

// proj/ { src/ { main.rs, bin/ { tool.rs } }, Cargo.toml, empty/ }
std::shared_ptr<const FileNode> project(const std::string& extra_file = {}) {
  FileNode root = FileNode::folder("proj", "/p");
  FileNode src = FileNode::folder("src", "/p/src");
  FileNode bin = FileNode::folder("bin", "/p/src/bin");
  bin.as_folder()->children.push_back(FileNode::file("/p/src/bin/tool.rs"));
  src.as_folder()->children.push_back(FileNode::file("/p/src/main.rs"));
  src.as_folder()->children.push_back(std::move(bin));
  root.as_folder()->children.push_back(std::move(src));
  root.as_folder()->children.push_back(FileNode::file("/p/Cargo.toml"));
  root.as_folder()->children.push_back(FileNode::folder("empty", "/p/empty"));
  if (!extra_file.empty()) root.as_folder()->children.push_back(FileNode::file("/p/" + extra_file));
  return std::make_shared<const FileNode>(std::move(root));
}

// The id of a folder reached by `names` from the panel's scope.
std::uint32_t id_of(std::initializer_list<const char*> names, std::uint32_t scope = 7) {
  for (const char* name : names) scope = fake_hash(name, scope);
  return scope;
}

struct Fixture {
  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    for (const TreeRow& row : list.rows()) {
      const std::string name =
          row.node->is_folder() ? row.node->as_folder()->name : row.node->path().filename().string();
      out.push_back(std::string(row.depth * 2, ' ') + name + (row.open ? "/" : ""));
    }
    return out;
  }
  TreeRowList::IsOpen is_open() {
    return [this](std::uint32_t id) { return open.count(id) > 0; };
  }
  std::set<std::uint32_t> open;
  TreeRowList list;
};

TEST(TreeRowList, ShowsEveryRootAndTheChildrenOfOpenFoldersInWalkOrder) {
  struct Case {
    std::vector<std::uint32_t> open;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {{}, {"proj", "proj"}},
      {{id_of({"proj"})}, {"proj/", "  src", "  Cargo.toml", "  empty", "proj/", "  src", "  Cargo.toml", "  empty"}},
      // A folder open below a closed one stays hidden.
      {{id_of({"proj", "src", "bin"})}, {"proj", "proj"}},
      {{id_of({"proj"}), id_of({"proj", "src"}), id_of({"proj", "src", "bin"}), id_of({"proj", "empty"})},
       {"proj/", "  src/", "    main.rs", "    bin/", "      tool.rs", "  Cargo.toml", "  empty/", "proj/", "  src/",
        "    main.rs", "    bin/", "      tool.rs", "  Cargo.toml", "  empty/"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.open.insert(c.open.begin(), c.open.end());
    // Two roots of one name share their open states, as their headers do.
    EXPECT_TRUE(f.list.show({project(), project()}, 7, &fake_hash, f.is_open()));
    EXPECT_EQ(f.shown(), c.rows);
  }
}

TEST(TreeRowList, RebuildsForANewTreeOrAFolderOpenedOrClosedAndOnlyThen) {
  Fixture f;
  const auto tree = project();
  f.open.insert(id_of({"proj"}));
  ASSERT_TRUE(f.list.show({tree}, 7, &fake_hash, f.is_open()));
  EXPECT_FALSE(f.list.show({tree}, 7, &fake_hash, f.is_open())) << "the same tree needs no new rows";

  // Each row's scope is the id of the folder it lies in.
  for (const TreeRow& row : f.list.rows())
    EXPECT_EQ(row.scope, row.depth == 0 ? 7u : id_of({"proj"})) << row.node->path();

  f.open.insert(id_of({"proj", "src"}));
  f.list.rebuild(&fake_hash, f.is_open());
  EXPECT_EQ(f.shown(), (std::vector<std::string>{"proj/", "  src/", "    main.rs", "    bin", "  Cargo.toml", "  empty"}));

  f.open.erase(id_of({"proj"}));
  f.list.rebuild(&fake_hash, f.is_open());
  EXPECT_EQ(f.shown(), (std::vector<std::string>{"proj"}));

  f.open.insert(id_of({"proj"}));
  EXPECT_TRUE(f.list.show({project("build.rs")}, 7, &fake_hash, f.is_open()));
  EXPECT_EQ(f.shown(),
            (std::vector<std::string>{"proj/", "  src/", "    main.rs", "    bin", "  Cargo.toml", "  empty", "  build.rs"}));
}

}  // namespace
}  // namespace oak::workspace

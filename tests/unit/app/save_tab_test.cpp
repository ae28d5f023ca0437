#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/menu_actions.hpp"
#include "app/my_app.hpp"
#include "editor/save.hpp"
#include "support/fake_program.hpp"
#include "support/temp_dir.hpp"

namespace oak {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Saving a program's main source takes up what its project files changed:
// the manifest a save created fills the first tab that shows it, one that
// existed is the user's (its tab may hold unsaved edits), and the next build
// runs in the project's folder.
TEST(SaveTab, ANewManifestFillsItsFirstTabAndTheBuildMovesToTheProject) {
  struct Case {
    const char* name;
    std::optional<std::string> manifest_before;
    bool tab_takes_the_file;
  };
  const Case cases[] = {
      {"no manifest yet", std::nullopt, true},
      {"a manifest of the user's", std::string("[package]\nname = \"mine\"\n"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TempDir no_tools;  // no formatter: the text is saved as it is
    testing::ScopedPath path({no_tools.path()});
    const fs::path project = dir / "P";
    const fs::path manifest = project / "Cargo.toml";
    write_file(project / "src" / "main.rs", "");
    if (c.manifest_before) write_file(manifest, *c.manifest_before);

    MyApp app;
    auto& tabs = app.documents.open_tabs;
    tabs = {{project / "src" / "main.rs", "fn main() {}\n"}, {manifest, "unsaved"}, {manifest, "second"}};
    ASSERT_TRUE(editor::save_tab(app.documents, 0, app.save_services()));

    EXPECT_EQ(read_file(project / "src" / "main.rs"), "fn main() {}\n");
    const std::string on_disk = read_file(manifest);
    EXPECT_FALSE(on_disk.empty());
    if (c.manifest_before) EXPECT_EQ(on_disk, *c.manifest_before);
    EXPECT_EQ(tabs[1].text, c.tab_takes_the_file ? on_disk : std::string("unsaved"));
    EXPECT_EQ(tabs[2].text, "second") << "only the first tab of it";
    EXPECT_EQ(build_folder(app), project);
    EXPECT_EQ(app.status.get(), "✅ Saved " + (project / "src" / "main.rs").string() + " and wrote " +
                                    (c.manifest_before ? "8" : "9") + " of the board's files");
  }
}

}  // namespace
}  // namespace oak

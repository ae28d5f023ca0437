/*
 * Tests creating a GPIO project by running "cargo generate" with a template, using a fake cargo
 * that records its arguments and folder. The first part checks how a pin is read out of a prompt.
 * GpioGenerator then calls generate_gpio_project directly and reads the log, status and folder
 * list the job was given. StartGpioGeneration goes through the application's fields and a
 * background job instead, so it has to wait for the repaint request before it looks at results.
 */
#include "tooling/gpio_generator.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/my_app.hpp"
#include "support/fake_program.hpp"
#include "support/temp_dir.hpp"
#include "support/wait.hpp"

namespace oak {
namespace {

namespace fs = std::filesystem;
using oak::testing::FakeProgram;
using oak::testing::ScopedCwd;
using oak::testing::ScopedPath;
using oak::testing::TempDir;
using oak::testing::wait_until;

using Folders = std::vector<fs::path>;

constexpr char kUrl[] = "https://git.example/board/gpio_template.git";
// Only the start of the message; the reason follows it.
constexpr char kNotStarted[] = "❌ Failed to generate GPIO template: ";
constexpr char kFailedStatus[] = "❌ Generation failed.";

// The fake makes the project folder named by --name, as the real tool does.
constexpr char kMakesProject[] = "/bin/mkdir -p \"$5\"\n";

TEST(PinNamedIn, TakesThePinThePromptNamesByNumber) {
  struct Case {
    const char* prompt;
    std::optional<std::string> pin;
  };
  // A leading zero is dropped ("05" gives pin5) and the first of two named pins wins, but a plural
  // or a number running into letters gives nothing.
  const Case cases[] = {
      {"blink an LED on pin 5 with GPIO", "pin5"},
      {"Toggle GPIO 22", "pin22"},
      {"toggle gpio13 every second", "pin13"},
      {"GPIO project, PIN #7", "pin7"},
      {"gpio: led on pin=12", "pin12"},
      {"pin 05 as gpio output", "pin5"},
      {"pin 0 high", "pin0"},
      {"first pin 3, then pin 4", "pin3"},
      {"gpio with a spin 5 motor", std::nullopt},  // "spin" is not "pin"
      {"gpio on pins 3 and 4", std::nullopt},      // which one is not clear
      {"pin 5x via gpio", std::nullopt},
      {"use GPIOs", std::nullopt},
      {"gpio pin", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(pin_named_in(c.prompt), c.pin) << c.prompt;
}

class GpioGenerator : public ::testing::Test {
 protected:
  // The fake cargo runs in this folder, and fs::canonical in the tests fails on a path that does
  // not exist.
  void SetUp() override { fs::create_directories(base); }

  // The tests read results from the fixture's own cells after the run, so the ones put in the job
  // must share their state.
  GpioJob job(const std::string& name, const std::string& pin) const {
    return GpioJob{
        .name = name,
        .pin = pin,
        .base_folder = base,
        .project_path = base / name,
        .template_url = kUrl,
        .output = output,
        .status = status,
        .open_folders = folders,
        .ctx = ctx,
    };
  }

  // The name is the fifth argument, counting "generate" as the first, which is the "$5" that
  // kMakesProject uses. The order must stay in step with it.
  std::vector<std::string> expected_args(const std::string& name, const std::string& pin) const {
    return {"generate", "--git", kUrl, "--name", name, "--define", "pin_num=" + pin, "--force"};
  }

  // Must come before bin and base, which are built from it.
  TempDir dir;
  fs::path bin = dir / "bin";
  fs::path base = dir / "projects";
  LogCell output{std::string("old log")};
  // Differs from both final texts, so a status check cannot pass on the starting value.
  SharedCell<std::string> status{std::string("Idle")};
  SharedCell<Folders> folders{Folders{base}};
  GuiContextHandle ctx = std::make_shared<GuiContext>();
};

TEST_F(GpioGenerator, PassesEachFieldAsOneArgumentInTheBaseFolder) {
  FakeProgram cargo(bin, "cargo");
  ScopedPath path({bin});
  struct Case {
    std::string name, pin;
  };
  // An empty pin still sends "pin_num=", and the last row's spaces and semicolon must arrive
  // inside single arguments, which a shell in between would split.
  const Case cases[] = {{"blinky", "pin13"}, {"blinky", ""}, {"my gpio project", "pin 7; rm -rf ~"}};
  for (const auto& c : cases) {
    generate_gpio_project(job(c.name, c.pin));
    EXPECT_EQ(cargo.args(), expected_args(c.name, c.pin)) << c.name;
    EXPECT_EQ(cargo.cwd(), fs::canonical(base)) << c.name;
  }
  EXPECT_EQ(cargo.run_count(), 3);
}

TEST_F(GpioGenerator, SuccessReportsBothStreamsAndAddsTheProjectFolder) {
  // The octal 377 byte is not valid UTF-8; the log must show the replacement character, bytes EF
  // BF BD, in its place.
  FakeProgram cargo(bin, "cargo", std::string(kMakesProject) + "printf 'Generating \\377 done\\n'\necho 'note: cloned' >&2\n");
  ScopedPath path({bin});

  generate_gpio_project(job("my blinky", "pin13"));

  EXPECT_EQ(output.get(), "✅ GPIO template generated:\nGenerating \xEF\xBF\xBD done\n\n⚠️ Errors:\nnote: cloned\n");
  EXPECT_EQ(status.get(), "✅ GPIO project created.");
  EXPECT_EQ(folders.get(), (Folders{base, base / "my blinky"}));
  EXPECT_TRUE(fs::is_directory(base / "my blinky"));
  EXPECT_TRUE(ctx->take_repaint_request());
}

TEST_F(GpioGenerator, NonZeroExitIsReportedAsAFailure) {
  FakeProgram cargo(bin, "cargo", "echo 'Cloning'\necho 'error: no such template' >&2\nexit 3\n");
  ScopedPath path({bin});

  generate_gpio_project(job("blinky", "pin13"));

  // Output from before the failure is kept, so both streams appear under the failure heading.
  EXPECT_EQ(output.get(),
            "❌ GPIO template generation failed (exit status 3):\nCloning\n\n⚠️ Errors:\nerror: no such template\n");
  EXPECT_EQ(status.get(), kFailedStatus);
  EXPECT_EQ(folders.get(), Folders{base}) << "no project folder was made";
  EXPECT_TRUE(ctx->take_repaint_request());
}

TEST_F(GpioGenerator, ProgramThatCannotStartIsReportedWithTheSystemText) {
  FakeProgram cargo(bin, "cargo");
  struct Case {
    const char* what;
    fs::path search_path;
    fs::path base_folder;
  };
  // The first case has cargo but no folder to run it in; the second has the folder but no cargo.
  const Case cases[] = {
      {"missing base folder", bin, dir / "Rust_Project"},
      {"no cargo on PATH", dir / "empty", base},
  };
  for (const auto& c : cases) {
    ScopedPath path({c.search_path});
    GpioJob j = job("blinky", "pin13");
    // Both paths are replaced together, as job() derived them from the fixture's base.
    j.base_folder = c.base_folder;
    j.project_path = c.base_folder / "blinky";

    generate_gpio_project(j);

    const std::string log = output.get();
    EXPECT_EQ(log.rfind(kNotStarted, 0), 0u) << c.what << ": " << log;
    // The system's wording is not fixed here, only that some reason follows the prefix.
    EXPECT_GT(log.size(), std::string(kNotStarted).size()) << c.what;
    EXPECT_EQ(status.get(), kFailedStatus) << c.what;
    EXPECT_EQ(folders.get(), Folders{base}) << c.what;
    EXPECT_TRUE(ctx->take_repaint_request()) << c.what;
  }
  // The fake was on PATH in the first case, so the missing folder must have stopped the run before
  // cargo began.
  EXPECT_FALSE(cargo.was_run());
}

TEST_F(GpioGenerator, EmptyTemplateUrlRunsNothing) {
  FakeProgram cargo(bin, "cargo", kMakesProject);
  ScopedPath path({bin});
  GpioJob j = job("blinky", "pin13");
  // Everything else is in order and cargo is available, so only the empty address can cause the
  // refusal.
  j.template_url.clear();

  generate_gpio_project(j);

  EXPECT_EQ(output.get(), std::string(kNotStarted) +
                              "the setting gpio_template_url is not set (put it in settings.toml or "
                              "OAKBENCH_GPIO_TEMPLATE_URL)");
  EXPECT_EQ(status.get(), kFailedStatus);
  EXPECT_FALSE(cargo.was_run());
  EXPECT_TRUE(ctx->take_repaint_request());
}

class StartGpioGeneration : public GpioGenerator {
 protected:
  StartGpioGeneration() {
    app.settings.gpio_template_url = kUrl;
    app.show_gpio_dialog = true;
  }

  // The worker's repaint request is its last step.
  void start_and_wait() {
    start_gpio_generation(app.jobs, gpio_job_for(app.gpio_project_name, app.gpio_pin, app.settings.gpio_template_url,
                                                 app.output, app.status, app.open_folders, ctx));
    ASSERT_TRUE(wait_until([&] { return ctx->take_repaint_request(); }));
  }

  // Here the log, status and folder list are the application's own; from the base fixture's shared
  // objects the job takes only ctx.
  MyApp app;
};

TEST_F(StartGpioGeneration, CopiesTheFieldsAndUsesTheFirstOpenFolder) {
  FakeProgram cargo(bin, "cargo", kMakesProject);
  ScopedPath path({bin});
  // The second folder is there to show that the first one is used and that the new project goes to
  // the end of the list.
  app.open_folders.set({base, dir / "other"});
  // The spaces must survive into both the argument and the folder name: nothing trims the field.
  app.gpio_project_name = " blinky ";
  app.gpio_pin = "pin13";

  start_and_wait();

  EXPECT_EQ(cargo.args(), expected_args(" blinky ", "pin13"));
  EXPECT_EQ(cargo.cwd(), fs::canonical(base));
  EXPECT_EQ(app.status.get(), "✅ GPIO project created.");
  EXPECT_EQ(app.open_folders.get(), (Folders{base, dir / "other", base / " blinky "}));
  EXPECT_EQ(app.gpio_project_name, " blinky ");
  EXPECT_EQ(app.gpio_pin, "pin13");
  EXPECT_TRUE(app.show_gpio_dialog) << "the window closes itself";
}

TEST_F(StartGpioGeneration, EmptyNameAddsTheBaseFolderAgain) {
  FakeProgram cargo(bin, "cargo");
  ScopedPath path({bin});
  app.open_folders.set({base});
  app.gpio_project_name = "";

  start_and_wait();

  // The pin is the application's initial value, as this test sets none.
  EXPECT_EQ(cargo.args(), expected_args("", "pin22"));
  // Joining an empty name would give a path with a trailing separator, which compares unequal to
  // base; the entry added has to be base itself.
  EXPECT_EQ(app.open_folders.get(), (Folders{base, base}));
}

TEST_F(StartGpioGeneration, WithoutOpenFoldersRunsInRustProjectBelowTheWorkingDirectory) {
  FakeProgram cargo(bin, "cargo", kMakesProject);
  ScopedPath path({bin});
  ScopedCwd cwd(dir.path());

  // Rust_Project does not exist yet, so this run fails and shows that the folder is not created on
  // the user's behalf.
  start_and_wait();
  EXPECT_EQ(app.output.get().rfind(kNotStarted, 0), 0u) << app.output.get();
  EXPECT_EQ(app.status.get(), kFailedStatus);
  EXPECT_FALSE(cargo.was_run());

  fs::create_directories(dir / "Rust_Project");
  start_and_wait();
  EXPECT_EQ(cargo.cwd(), fs::canonical(dir / "Rust_Project"));
  // The entry stays relative to the working directory, and being alone in the list it shows that
  // the failed run added nothing.
  EXPECT_EQ(app.open_folders.get(), Folders{fs::path("Rust_Project") / "gpio_project"});
}

}  // namespace
}  // namespace oak

// The installation: `cmake --install` into a temporary prefix, then the installed executable run
// from another folder must find its resources and show the start screen; the desktop entry, icon and
// manual page must be valid; and an executable without resources must say so and stop.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "framework/gl/FrameImage.h"
#include "tests/app/StartScreenCheck.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::runCommand;
using testsupport::shellQuoted;
using testsupport::TempDir;

// Runs the install step once for the whole suite and lets each test examine the resulting tree
// through paths built on the shared prefix. The install result is kept beside the prefix and
// checked before each test body, so a failed install is reported with its own output rather than
// as missing files. Programs are launched through one helper that gives them a controlled
// environment and a working folder chosen by the test. The tests only read the installed tree;
// whatever they create goes into temporary folders of their own, so they can run in any order.
class Install : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        prefix = std::make_unique<TempDir>();
        // Only stored here; the exit code is asserted in SetUp, where a fatal failure keeps the
        // test body from running.
        installed = runCommand(shellQuoted(RZ4_CMAKE_COMMAND) + " --install " + shellQuoted(RZ4_BINARY_DIR) +
                               " --prefix " + shellQuoted(prefix->path()));
    }
    // Destroys the folder object when the suite ends instead of leaving it to static destruction
    // at program exit.
    static void TearDownTestSuite() { prefix.reset(); }

    void SetUp() override {
        ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
        // Sanitized builds report what the GL driver keeps until exit; those reports are suppressed.
        setenv("LSAN_OPTIONS", "suppressions=" RZ4_SOURCE_DIR "/tests/lsan-gl.supp", 1);
    }

    static std::string installedFile(const std::string& relative) { return prefix->path() + "/" + relative; }

    /// The executable `program` started in the folder `work` with the offscreen driver, its settings
    /// files and caches in `work`, and `resources` (when not empty) as RZ4_RESOURCES.
    static testsupport::CommandResult start(const std::string& program, const TempDir& work,
                                            const std::string& arguments, const std::string& resources = "") {
        // Left unset when `resources` is empty, because an empty RZ4_RESOURCES would still be a
        // variable the program can see.
        const std::string environment = "XDG_CONFIG_HOME=" + shellQuoted(work.path()) +
                                        " XDG_DATA_HOME=" + shellQuoted(work.path()) +
                                        " XDG_CACHE_HOME=" + shellQuoted(work.path()) +
                                        " XDG_STATE_HOME=" + shellQuoted(work.path()) +
                                        (resources.empty() ? "" : " RZ4_RESOURCES=" + shellQuoted(resources));
        // The `cd` makes relative names in `arguments` land in `work`, so `program` has to be an
        // absolute path. `env` drops the inherited RZ4_RESOURCES and DISPLAY before applying the
        // assignments, so a value passed in `resources` still takes effect. `arguments` is not
        // quoted: the shell splits it into words, and a caller must quote anything special itself.
        return runCommand("cd " + shellQuoted(work.path()) + " && env -u RZ4_RESOURCES -u DISPLAY " +
                          "SDL_VIDEODRIVER=offscreen " + environment + " " + shellQuoted(program) + " " +
                          arguments);
    }

    // Static because GoogleTest builds a new fixture object for each test, while the installation
    // is made once.
    static std::unique_ptr<TempDir> prefix;
    static testsupport::CommandResult installed;
};

std::unique_ptr<TempDir> Install::prefix;
testsupport::CommandResult Install::installed;

TEST_F(Install, TheInstalledExecutableStartedElsewhereFindsItsResourcesAndShowsTheStartScreen) {
    TempDir work;
    const auto run = start(installedFile("bin/rz4control"), work, "--frames 30 --screenshot start.png");
    // Fatal, since the screenshot read below exists only if the run got that far.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Layout=1\n");
    testsupport::expectStartScreen(fw::FrameImage::loadPng(work.file("start.png")));
}

TEST_F(Install, TheDesktopEntryIconsAndManualPageAreInPlaceAndValid) {
    const auto entry = runCommand("desktop-file-validate " +
                                  shellQuoted(installedFile("share/applications/rz4control.desktop")));
    EXPECT_EQ(entry.exitCode, 0) << entry.out << entry.err;
    // The validator can print warnings and still exit with 0, so its silence is checked as well.
    EXPECT_EQ(entry.out + entry.err, "");
    const std::string desktop =
        testsupport::readWholeFile(installedFile("share/applications/rz4control.desktop"));
    // The newlines on both sides make each entry match a whole line: "\nName=RZ4 Control\n" is not
    // satisfied by a line such as "GenericName=RZ4 Control".
    for (const char* line : {"\nName=RZ4 Control\n", "\nExec=rz4control\n", "\nIcon=rz4control\n",
                             "\nCategories=Audio;AudioVideo;\n"})
        EXPECT_NE(desktop.find(line), std::string::npos) << line;

    EXPECT_TRUE(
        std::filesystem::is_regular_file(installedFile("share/icons/hicolor/scalable/apps/rz4control.svg")));
    const fw::FrameImage icon =
        fw::FrameImage::loadPng(installedFile("share/icons/hicolor/256x256/apps/rz4control.png"));
    EXPECT_EQ(icon.width(), 256);
    EXPECT_EQ(icon.height(), 256);

    // man prints troff's warnings on standard error; a clean page has none.
    const auto page = runCommand("MANWIDTH=80 man --warnings -l " +
                                 shellQuoted(installedFile("share/man/man1/rz4control.1.gz")));
    EXPECT_EQ(page.exitCode, 0);
    EXPECT_EQ(page.err, "");
    for (const char* part : {"--interface", "--version", "EXIT STATUS", "RZ4_RESOURCES", "UserDefault.xml"})
        EXPECT_NE(page.out.find(part), std::string::npos) << part;
}

TEST_F(Install, AnExecutableWithoutResourcesSaysWhereItLookedAndExitsOne) {
    TempDir alone;
    const std::string program = alone.file("rz4control");
    // Copying the executable alone takes it away from the share folder it was installed with, so a
    // search relative to its own location finds nothing.
    std::filesystem::copy_file(installedFile("bin/rz4control"), program);
    TempDir empty;

    const auto nowhere = start(program, alone, "--frames 1");
    EXPECT_EQ(nowhere.exitCode, 1);
    // The places follow from the executable's folder: for a copy in /tmp/x they are
    // /tmp/x/resources, /tmp/resources and /tmp/share/rz4control, in that order. None of them may
    // exist on the machine running the test.
    EXPECT_EQ(nowhere.err, "rz4control: no resources found in " + alone.path() + "/resources, " +
                               std::filesystem::path(alone.path()).parent_path().string() + "/resources, " +
                               std::filesystem::path(alone.path()).parent_path().string() +
                               "/share/rz4control; set RZ4_RESOURCES to the folder that holds \"medium\" and "
                               "\"data\"\n");

    // The folder exists but is empty, so the message must name the override alone and not the list
    // of searched places.
    const auto wrongOverride = start(program, alone, "--frames 1", empty.path());
    EXPECT_EQ(wrongOverride.exitCode, 1);
    EXPECT_EQ(wrongOverride.err, "rz4control: no resources in RZ4_RESOURCES=" + empty.path() +
                                     " (it needs the folders \"medium\" and \"data\")\n");

    // The same copy now succeeds, which ties the two failures above to the resources and not to
    // the copying.
    const auto overridden = start(program, alone, "--frames 1", installedFile("share/rz4control"));
    EXPECT_EQ(overridden.exitCode, 0) << overridden.err;
}

}  // namespace

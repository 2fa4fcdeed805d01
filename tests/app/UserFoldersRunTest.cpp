// The executable's own folders, from runs with the offscreen driver: an earlier version's files move
// out of the cache folder at start, once; the folder of upload records is made private, and what a
// start killed while writing a record left there is swept; without HOME the password database names
// the home and nothing lands under /tmp; a read-only home starts, and the start screen's notice says
// why nothing is saved. The runs without HOME or with a read-only home need a mount namespace (root).
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/RunCommand.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::CommandResult;
using testsupport::runCommand;
using testsupport::shellQuoted;
using testsupport::TempDir;

const std::string kExecutable = RZ4_BINARY_DIR "/app/rz4control";

class UserFoldersRun : public ::testing::Test {
protected:
    /// The executable drawing a few frames without a display; `environment` goes before it, and
    /// `mountFirst`, when given, runs first in a mount namespace of the run's own.
    static CommandResult start(std::string const& environment, std::string const& mountFirst = "") {
        const std::string run = "env -u DISPLAY -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME "
                                "-u XDG_STATE_HOME -u http_proxy -u https_proxy -u HTTP_PROXY -u HTTPS_PROXY "
                                "-u ALL_PROXY -u all_proxy SDL_VIDEODRIVER=offscreen LSAN_OPTIONS=suppressions=" RZ4_SOURCE_DIR
                                "/tests/lsan-gl.supp " +
                                environment + " " + shellQuoted(kExecutable) + " --frames 5";
        if (mountFirst.empty()) return runCommand(run);
        return runCommand("unshare -m sh -c " +
                          shellQuoted("mount --make-rprivate / && " + mountFirst + " && " + run));
    }
    static bool canMount() {
        return ::geteuid() == 0 && runCommand("unshare -m true").exitCode == 0;
    }
    static unsigned modeOf(fs::path const& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }
    static std::string read(fs::path const& path) { return testsupport::readWholeFile(path.string()); }
    static void write(fs::path const& path, std::string const& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    TempDir work;
};

TEST_F(UserFoldersRun, AnEarlierVersionsFilesMoveOutOfTheCacheAtTheFirstStartWithoutOverwritingAnything) {
    const fs::path home = work.file("home");
    const fs::path cache = home / ".cache/rz4control";
    const fs::path data = home / ".local/share/rz4control";
    write(cache / "Presets/Club Night", "old club");
    write(cache / "Presets/Jazz Trio", "old jazz");
    write(cache / "SpeakerTunings/a.lua", "tuning");
    write(cache / "update.xml", "list");
    write(data / "Presets/Jazz Trio", "new jazz");
    // The folder of the records of uploads to a unit: an earlier start left it open, and a start
    // killed while writing a record left that half-written file.
    const fs::path records = home / ".local/state/rz4control/unit-uploads";
    write(records / ".rz4-0123456789abcdef", "half");
    fs::permissions(home / ".local/state/rz4control", fs::perms(0755));

    for (int run = 1; run <= 2; ++run) {
        const CommandResult result = start("HOME=" + shellQuoted(home.string()));
        ASSERT_EQ(result.exitCode, 0) << "run " << run << "\n" << result.err;
        EXPECT_EQ(read(data / "Presets/Club Night"), "old club") << "run " << run;
        EXPECT_EQ(read(data / "Presets/Jazz Trio"), "new jazz") << "run " << run;
        EXPECT_EQ(read(data / "SpeakerTunings/a.lua"), "tuning") << "run " << run;
        EXPECT_EQ(read(cache / "Presets/Jazz Trio"), "old jazz") << "run " << run << ": kept, not lost";
        EXPECT_EQ(read(cache / "update.xml"), "list") << "run " << run << ": fetched again, stays";
        EXPECT_FALSE(fs::exists(cache / "Presets/Club Night")) << "run " << run;
        EXPECT_FALSE(fs::exists(cache / "SpeakerTunings")) << "run " << run;
        EXPECT_EQ(modeOf(home / ".config/rz4control"), 0700u) << "run " << run;
        EXPECT_EQ(modeOf(home / ".local/state/rz4control"), 0700u) << "run " << run;
        EXPECT_EQ(modeOf(records), 0700u) << "run " << run;
        EXPECT_FALSE(fs::exists(records / ".rz4-0123456789abcdef")) << "run " << run;
    }
}

TEST_F(UserFoldersRun, WithoutHomeTheOwnHomeIsUsedAndNothingGoesToAFixedFolderUnderTmp) {
    if (!canMount()) GTEST_SKIP() << "needs root to lay a scratch folder over the real home";
    const struct passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    const std::string own = entry->pw_dir;
    const bool tmpTaken = fs::exists("/tmp/rz4control");
    // The real home stays untouched: a scratch folder lies over it for the run, listed before it ends.
    const std::string list = "; find " + shellQuoted(own) + " -path '*rz4control*' -printf '%m %P\\n' | sort";
    const CommandResult result = runCommand(
        "unshare -m sh -c " +
        shellQuoted("mount --make-rprivate / && mount -t tmpfs tmpfs " + shellQuoted(own) +
                    " && env -u HOME -u DISPLAY -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME "
                    "-u XDG_STATE_HOME "
                    "SDL_VIDEODRIVER=offscreen LSAN_OPTIONS=suppressions=" RZ4_SOURCE_DIR "/tests/lsan-gl.supp " +
                    shellQuoted(kExecutable) + " --frames 5 >/dev/null 2>&1" + list));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The cache folder appears too once something is fetched; every folder of ours is the owner's.
    EXPECT_NE(result.out.find("700 .config/rz4control\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("700 .local/share/rz4control\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("700 .local/state/rz4control/unit-uploads\n"), std::string::npos)
        << result.out;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("700 ", 0), 0u) << line;
    if (!tmpTaken) {
        EXPECT_FALSE(fs::exists("/tmp/rz4control"));
    }
}

TEST_F(UserFoldersRun, AReadOnlyHomeStartsAndTheStartScreenSaysWhyNothingIsSaved) {
    if (!canMount()) GTEST_SKIP() << "needs root to mount a read-only home";
    const std::string home = work.file("home");
    fs::create_directories(home);
    const CommandResult result =
        start("HOME=" + shellQuoted(home), "mount -t tmpfs -o ro tmpfs " + shellQuoted(home));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("Settings cannot be saved in " + home +
                              "/.config/rz4control/UserDefault.xml: Read-only file system"),
              std::string::npos)
        << result.err;
}

}  // namespace

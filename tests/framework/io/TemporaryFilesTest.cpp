#include "framework/io/TemporaryFiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/io/AtomicFile.h"

namespace fs = std::filesystem;

namespace {

TEST(TemporaryFiles, NamesFromManyThreadsAreAllDifferentAndAllRecognised) {
    std::set<std::string> names;
    std::mutex lock;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            std::vector<std::string> mine;
            for (int i = 0; i < 2000; ++i) mine.push_back(fw::temporaryFileName());
            std::lock_guard<std::mutex> held(lock);
            names.insert(mine.begin(), mine.end());
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(names.size(), 16000u);
    for (auto const& name : names) ASSERT_TRUE(fw::isTemporaryFileName(name)) << name;

    const char* const notOurs[] = {
        ".rz4-0123456789abcde", ".rz4-0123456789abcdef0",       ".rz4-0123456789ABCDEF",
        "rz4-0123456789abcdef", ".rz4-upload-0123456789abcdef", ".rz4-0123456789abcdeg",
        "Preset_1.preset"};
    for (const char* name : notOurs) EXPECT_FALSE(fw::isTemporaryFileName(name)) << name;
}

TEST(TemporaryFiles, TheSweepRemovesOurLeftoversBelowAFolderAndNothingElse) {
    char pattern[] = "/tmp/rz4sweepXXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    const fs::path outside = root / "outside";
    fs::create_directories(root / "data/Presets");
    fs::create_directories(outside);
    auto touch = [](fs::path const& path) { std::ofstream(path) << "x"; };
    const std::string leftover = ".rz4-00112233445566aa";
    touch(root / "data" / leftover);
    touch(root / "data/Presets" / ".rz4-ffeeddccbbaa9988");
    touch(root / "data/Presets/Preset_1.preset");
    touch(root / "data/Presets/.rz4-not-ours");
    touch(outside / leftover);
    // A link with our name is left, and so is the file it points at.
    fs::create_symlink(outside / leftover, root / "data/Presets/.rz4-0000000000000001");
    // A folder with our name is no file of ours.
    fs::create_directories(root / "data/.rz4-0000000000000002");
    // A link to a folder is not followed.
    fs::create_directory_symlink(outside, root / "data/linked");

    EXPECT_EQ(fw::sweepTemporaryFiles((root / "data").string() + "/"), 2u);

    std::vector<std::string> left;
    for (auto const& entry : fs::recursive_directory_iterator(root))
        left.push_back(entry.path().lexically_relative(root).string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"data", "data/.rz4-0000000000000002", "data/Presets",
                                              "data/Presets/.rz4-0000000000000001",
                                              "data/Presets/.rz4-not-ours", "data/Presets/Preset_1.preset",
                                              "data/linked", "outside", "outside/" + leftover}));
    EXPECT_EQ(fw::sweepTemporaryFiles((root / "missing").string()), 0u);
    fs::remove_all(root);
}

// A claim sweeps the folder it opened and locked. Should its path name another folder by then (the
// locked one renamed away and a folder, or a link to one, put in its place), only the locked
// folder's leftovers go; the newcomer's stay.
TEST(TemporaryFiles, TheSweepOfAnOpenFolderTouchesOnlyThatFolderWhateverItsPathNamesNow) {
    struct Case {
        const char* what;
        bool link;  ///< a link to a folder takes the path, else a folder
    };
    const Case cases[] = {{"a folder in its place", false}, {"a link in its place", true}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        char pattern[] = "/tmp/rz4sweepXXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        const fs::path root = pattern;
        const std::string leftover = ".rz4-00112233445566aa";
        fs::create_directories(root / "data/Presets");
        std::ofstream(root / "data/Presets" / leftover) << "x";
        const int opened = ::open((root / "data").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(opened, 0);
        fs::rename(root / "data", root / "away");
        const fs::path newcomer = c.link ? root / "elsewhere" : root / "data";
        fs::create_directories(newcomer / "Presets");
        std::ofstream(newcomer / "Presets" / leftover) << "x";
        if (c.link) fs::create_directory_symlink(newcomer, root / "data");

        EXPECT_EQ(fw::sweepTemporaryFilesAt(opened), 1u);
        ::close(opened);
        EXPECT_FALSE(fs::exists(root / "away/Presets" / leftover)) << "the opened folder was not swept";
        EXPECT_TRUE(fs::exists(newcomer / "Presets" / leftover)) << "the folder now at its path was swept";
        fs::remove_all(root);
    }
}

/// What the race hook does to the folder named `raceOn` (once): renames it to `movedTo` and puts
/// `replacement` in its place, a folder or a link to one, holding a leftover.
struct SweepRace {
    std::string raceOn;
    fs::path path;
    fs::path movedTo;
    fs::path replacement;
    bool link = false;
    bool done = false;
};
SweepRace sweepRace;

void raceTheSweep(std::string const& name) {
    if (sweepRace.done || name != sweepRace.raceOn) return;
    sweepRace.done = true;
    fs::rename(sweepRace.path, sweepRace.movedTo);
    fs::create_directories(sweepRace.replacement);
    std::ofstream(sweepRace.replacement / ".rz4-00112233445566bb") << "x";
    if (sweepRace.link) fs::create_directory_symlink(sweepRace.replacement, sweepRace.path);
}

// What a name names may change between the look and the act: a claimed folder renamed away and
// another put at its path once the claim holds it, or a folder below swapped for a link to one
// elsewhere once the sweep has looked at it. The sweep removes only what lies in the folders it
// looked at and opened; what now stands at their paths keeps its leftovers.
TEST(TemporaryFiles, AClaimSweepsOnlyTheFoldersItOpenedWhateverTheirPathsNameMeanwhile) {
    struct Case {
        const char* what;
        bool claimedFolder;  ///< the claimed folder itself is replaced, else the folder below
        bool link;
    };
    const Case cases[] = {
        {"the claimed folder, by a folder", true, false},
        {"the claimed folder, by a link", true, true},
        {"a folder below, by a link", false, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        char pattern[] = "/tmp/rz4raceXXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        const fs::path root = pattern;
        const std::string leftover = ".rz4-00112233445566aa";
        fs::create_directories(root / "data/Presets");
        std::ofstream(root / "data/Presets" / leftover) << "x";
        const fs::path raced = c.claimedFolder ? root / "data" : root / "data/Presets";
        sweepRace = {c.claimedFolder ? raced.string() : "Presets", raced, root / "moved",
                     c.link || !c.claimedFolder ? root / "elsewhere" : raced, c.link};
        fw::setSweepRaceHookForTests(&raceTheSweep);
        {
            fw::FolderClaim claim((root / "data").string());
            EXPECT_TRUE(claim.swept());
        }
        fw::setSweepRaceHookForTests(nullptr);
        ASSERT_TRUE(sweepRace.done) << "the hook never ran";
        if (c.claimedFolder)
            EXPECT_FALSE(fs::exists(root / "moved/Presets" / leftover)) << "the folder opened was not swept";
        EXPECT_TRUE(fs::exists(sweepRace.replacement / ".rz4-00112233445566bb"))
            << "the sweep went into what stands at the path now";
        fs::remove_all(root);
    }
}

TEST(TemporaryFiles, AnAtomicFilesTemporaryIsOneTheSweepRecognises) {
    char pattern[] = "/tmp/rz4sweepXXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    fw::AtomicFile file(std::string(pattern) + "/target", 0600);
    ASSERT_TRUE(file.ok());
    EXPECT_TRUE(fw::isTemporaryFileName(fs::path(file.temporaryPath()).filename().string()));
    file.abandon();
    fs::remove_all(pattern);
}

/// Another copy of the application holding `folder` in a process of its own, until release().
class ClaimInAnotherProcess {
public:
    explicit ClaimInAnotherProcess(std::string const& folder) {
        int toChild[2];
        int fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return;
        _pid = ::fork();
        if (_pid == 0) {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            fw::FolderClaim claim(folder);
            char held = claim.held() ? 'y' : 'n';
            (void)!::write(fromChild[1], &held, 1);
            // Until the test closes its end: the claim lives as long as a running copy would.
            char ignored;
            while (::read(toChild[0], &ignored, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        _release = toChild[1];
        char held = 'n';
        _held = _pid > 0 && ::read(fromChild[0], &held, 1) == 1 && held == 'y';
        ::close(fromChild[0]);
    }
    ~ClaimInAnotherProcess() { release(); }
    bool held() const { return _held; }
    /// The other copy ends; its claim goes with it.
    void release() {
        if (_release >= 0) ::close(_release);
        _release = -1;
        if (_pid > 0) {
            int status = 0;
            ::waitpid(_pid, &status, 0);
        }
        _pid = -1;
    }

private:
    pid_t _pid = -1;
    int _release = -1;
    bool _held = false;
};

TEST(TemporaryFiles, AFolderIsSweptOnlyWhenNoOtherLiveCopyHoldsIt) {
    struct Case {
        const char* what;
        /// Makes the other live copy's claim on the folder; null: none. The claim ends with the
        /// returned function.
        std::function<std::function<void()>(std::string const&)> otherCopy;
    };
    const Case cases[] = {
        {"alone", nullptr},
        {"another copy in its own process",
         [](std::string const& folder) -> std::function<void()> {
             auto other = std::make_shared<ClaimInAnotherProcess>(folder);
             EXPECT_TRUE(other->held());
             return [other] { other->release(); };
         }},
        {"another claim of this process",
         [](std::string const& folder) -> std::function<void()> {
             auto other = std::make_shared<fw::FolderClaim>(folder);
             EXPECT_TRUE(other->held());
             return [other]() mutable { other.reset(); };
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        char pattern[] = "/tmp/rz4claimXXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        const fs::path folder = pattern;
        fs::create_directories(folder / "Presets");
        std::function<void()> endOther;
        if (c.otherCopy) endOther = c.otherCopy(folder.string());
        // Written after the other copy started, as its in-flight download or settings would be.
        const fs::path inFlight = folder / "Presets" / fw::temporaryFileName();
        std::ofstream(inFlight) << "half";
        {
            fw::FolderClaim claim(folder.string());
            EXPECT_TRUE(claim.held());
            EXPECT_EQ(claim.swept(), !c.otherCopy);
            EXPECT_EQ(fs::exists(inFlight), bool(c.otherCopy)) << "another copy's file was removed";
            // Both stay until each ends: a third start sweeps nothing either.
            fw::FolderClaim third(folder.string());
            EXPECT_TRUE(third.held());
            EXPECT_FALSE(third.swept());
        }
        if (endOther) {
            // Once no copy is left, what remains is a leftover, and the next start removes it.
            endOther();
            fw::FolderClaim next(folder.string());
            EXPECT_TRUE(next.swept());
            EXPECT_EQ(next.removed(), 1u);
            EXPECT_FALSE(fs::exists(inFlight));
        }
        fs::remove_all(folder);
    }
    fw::FolderClaim missing("/tmp/rz4claim-missing-folder/none");
    EXPECT_FALSE(missing.held());
    EXPECT_FALSE(missing.swept());
}

}  // namespace

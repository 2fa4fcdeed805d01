#include "framework/io/TemporaryFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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

TEST(TemporaryFiles, AnAtomicFilesTemporaryIsOneTheSweepRecognises) {
    char pattern[] = "/tmp/rz4sweepXXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    fw::AtomicFile file(std::string(pattern) + "/target", 0600);
    ASSERT_TRUE(file.ok());
    EXPECT_TRUE(fw::isTemporaryFileName(fs::path(file.temporaryPath()).filename().string()));
    file.abandon();
    fs::remove_all(pattern);
}

}  // namespace

// Settings store and file lookup, each in a private temporary folder.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/framework/model/FwTestSupport.h"

using namespace fw;

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { CCUserDefault::purgeSharedUserDefault(); }
    void TearDown() override { CCUserDefault::purgeSharedUserDefault(); }
    fwtest::TempDir dir;
    fwtest::ScopedEnv config{"XDG_CONFIG_HOME", dir.path()};
};

TEST_F(SettingsTest, ValuesRoundTripThroughTheFile) {
    CCUserDefault* store = CCUserDefault::sharedUserDefault();
    EXPECT_EQ(CCUserDefault::getXMLFilePath(), dir.file("rz4control/UserDefault.xml"));
    EXPECT_TRUE(store->getBoolForKey("missing", true));
    EXPECT_EQ(store->getStringForKey("missing", "dflt"), "dflt");

    store->setBoolForKey("useProxy", true);
    store->setStringForKey("proxyHost", "  host <&> \"quoted\"  two  spaces ");
    store->setStringForKey("empty", "");
    store->setIntegerForKey("port", 8080);

    // A new store reads what the old one flushed on each set.
    CCUserDefault::purgeSharedUserDefault();
    store = CCUserDefault::sharedUserDefault();
    EXPECT_TRUE(store->getBoolForKey("useProxy", false));
    EXPECT_EQ(store->getStringForKey("proxyHost"), "  host <&> \"quoted\"  two  spaces ");
    EXPECT_EQ(store->getStringForKey("empty", "x"), "");
    EXPECT_EQ(store->getIntegerForKey("port"), 8080);
    EXPECT_FALSE(store->getBoolForKey("proxyHost", false)) << "not a bool: the default";
}

TEST_F(SettingsTest, AnUnreadableFileIsMovedAsideAndTheDefaultsAreUsed) {
    const std::string folder = dir.file("rz4control");
    const std::string file = folder + "/UserDefault.xml";
    auto writeFile = [&](const std::string& content) { std::ofstream(file, std::ios::binary) << content; };
    auto repeat = [](const std::string& piece, size_t times) {
        std::string out;
        out.reserve(piece.size() * times);
        for (size_t i = 0; i < times; ++i) out += piece;
        return out;
    };
    const std::string entry = "<entry key=\"a\" value=\"1\"/>";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::function<bool(const std::string&)> keptWhole;  ///< checks what was moved aside
    };
    auto sameText = [&](std::string text) {
        return [text](const std::string& moved) { return readAll(moved) == text; };
    };
    const std::string nested = repeat("<userDefaultRoot>", 200000) + entry;
    const std::string oversized = "<userDefaultRoot>" +
                                  repeat(entry, CCUserDefault::kMaxFileSize / entry.size() + 1) +
                                  "</userDefaultRoot>";
    const std::string hidden = repeat("</a>", 1000) + "<userDefaultRoot>" + repeat("<a>", 1000) + entry;
    const Case cases[] = {
        {"cut short", [&] { writeFile("<userDefaultRoot>" + entry.substr(0, 10)); },
         sameText("<userDefaultRoot>" + entry.substr(0, 10))},
        {"garbage", [&] { writeFile("garbage \x01\x02\xff"); }, sameText("garbage \x01\x02\xff")},
        {"another root", [&] { writeFile("<other>" + entry + "</other>"); },
         sameText("<other>" + entry + "</other>")},
        {"empty", [&] { writeFile(""); }, sameText("")},
        {"nested past the stack", [&] { writeFile(nested); }, sameText(nested)},
        {"levels hidden behind closing tags", [&] { writeFile(hidden); }, sameText(hidden)},
        {"over the size cap", [&] { writeFile(oversized); }, sameText(oversized)},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         [](const std::string& moved) { return std::filesystem::is_fifo(moved); }},
        {"a folder", [&] { std::filesystem::create_directories(file + "/inside"); },
         [](const std::string& moved) { return std::filesystem::is_directory(moved + "/inside"); }},
    };
    std::vector<std::string> movedTo;
    for (const Case& c : cases) {
        std::filesystem::create_directories(folder);
        c.make();
        CCUserDefault::purgeSharedUserDefault();
        CCUserDefault* store = CCUserDefault::sharedUserDefault();
        EXPECT_EQ(store->getStringForKey("a", "none"), "none") << c.name;

        // Told once, and nothing lost: earlier files set aside keep their names.
        const std::string moved = store->takeSetAsideNotice();
        EXPECT_EQ(moved, file + ".bad" + (movedTo.empty() ? "" : "." + std::to_string(movedTo.size())))
            << c.name;
        EXPECT_TRUE(c.keptWhole(moved)) << c.name;
        EXPECT_EQ(store->takeSetAsideNotice(), "") << c.name;
        movedTo.push_back(moved);

        // The store works on: a new file is written and read back.
        store->setStringForKey("a", "2");
        CCUserDefault::purgeSharedUserDefault();
        store = CCUserDefault::sharedUserDefault();
        EXPECT_EQ(store->getStringForKey("a"), "2") << c.name;
        EXPECT_EQ(store->takeSetAsideNotice(), "") << c.name;
        std::filesystem::remove(file);
    }
    for (const std::string& moved : movedTo) EXPECT_TRUE(std::filesystem::exists(moved)) << moved;
}

class FileUtilsTest : public ::testing::Test {
protected:
    void TearDown() override { CCFileUtils::purgeFileUtils(); }
    fwtest::TempDir dir;
};

TEST_F(FileUtilsTest, NamesAreLookedUpInTheSearchPathsInOrder) {
    std::filesystem::create_directories(dir.file("medium/Common"));
    std::filesystem::create_directories(dir.file("data/Common"));
    std::ofstream(dir.file("data/Common/a.txt")) << "data";
    std::ofstream(dir.file("medium/Common/a.txt")) << "medium";
    std::ofstream(dir.file("data/only.txt")) << "only";
    std::ofstream(dir.file("root.txt")) << "root";

    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    files->setResourceRootPath(dir.path());
    files->setSearchPaths({"medium", "data"});
    EXPECT_EQ(files->fullPathForFilename("Common/a.txt"), dir.file("medium/Common/a.txt"));
    EXPECT_EQ(files->fullPathForFilename("only.txt"), dir.file("data/only.txt"));
    EXPECT_EQ(files->fullPathForFilename("root.txt"), dir.file("root.txt"));
    EXPECT_EQ(files->fullPathForFilename("nowhere.txt"), "nowhere.txt");

    unsigned long size = 0;
    unsigned char* bytes = files->getFileData("Common/a.txt", "rb", &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size), "medium");
    delete[] bytes;
    EXPECT_EQ(files->getFileData("nowhere.txt", "rb", &size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST_F(FileUtilsTest, TheWritableFolderIsUnderTheCacheHomeAndIsCreated) {
    fwtest::ScopedEnv cache("XDG_CACHE_HOME", dir.file("cache"));
    std::string path = CCFileUtils::sharedFileUtils()->getWritablePath();
    EXPECT_EQ(path, dir.file("cache/rz4control/"));
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST_F(FileUtilsTest, AReadUpToACapTakesOnlyRegularFilesWithinItAndNamesOneTooLarge) {
    using Result = CCFileUtils::ReadResult;
    std::ofstream(dir.file("empty"));
    std::ofstream(dir.file("ten")) << "0123456789";
    std::ofstream(dir.file("eleven")) << "0123456789A";
    std::filesystem::create_directories(dir.file("folder"));
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir.file("zeros"));
    struct Case {
        const char* name;
        Result result;
        size_t bytes;
    };
    const Case cases[] = {
        {"empty", Result::Read, 0},          {"ten", Result::Read, 10},
        {"eleven", Result::TooLarge, 0},     {"missing", Result::Unreadable, 0},
        {"folder", Result::Unreadable, 0},   {"fifo", Result::Unreadable, 0},  // would wait for a writer
        {"zeros", Result::Unreadable, 0},    // would never end
    };
    std::vector<std::string> logged;
    setLogHandler([&](const std::string& line) { logged.push_back(line); });
    for (const Case& c : cases) {
        std::vector<unsigned char> out{'x'};
        EXPECT_EQ(CCFileUtils::sharedFileUtils()->readFileUpTo(dir.file(c.name), out, 10), c.result) << c.name;
        EXPECT_EQ(out.size(), c.bytes) << c.name;
    }
    setLogHandler(nullptr);
    EXPECT_EQ(logged, std::vector<std::string>{dir.file("eleven") + ": more than 10 bytes, not read"});

    // The plain read keeps its own, larger cap.
    std::vector<unsigned char> out;
    EXPECT_TRUE(CCFileUtils::sharedFileUtils()->readFile(dir.file("eleven"), out));
    EXPECT_EQ(out.size(), 11u);
    EXPECT_FALSE(CCFileUtils::sharedFileUtils()->readFile(dir.file("zeros"), out));
}

class OverridingFileUtils : public CCFileUtils {
public:
    std::string fullPathForFilename(const char* fileName) override {
        return std::string("/virtual/") + fileName;
    }
};

TEST_F(FileUtilsTest, TestsCanInstallTheirOwnLookup) {
    CCFileUtils::setSharedFileUtils(new OverridingFileUtils());
    EXPECT_EQ(CCFileUtils::sharedFileUtils()->fullPathForFilename("x.png"), "/virtual/x.png");
}

}  // namespace

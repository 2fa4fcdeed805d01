// Settings store and file lookup, each in a private temporary folder.
#include <fstream>
#include <sstream>

#include "FwTestSupport.h"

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

TEST_F(SettingsTest, ADamagedFileReadsAsEmptyAndIsRewritten) {
    const char* damaged[] = {"<userDefaultRoot><entry key=\"a\" value=\"1\"", "garbage \x01\x02", "<other/>",
                             ""};
    for (const char* content : damaged) {
        std::filesystem::create_directories(dir.file("rz4control"));
        std::ofstream(dir.file("rz4control/UserDefault.xml")) << content;
        CCUserDefault::purgeSharedUserDefault();
        CCUserDefault* store = CCUserDefault::sharedUserDefault();
        EXPECT_EQ(store->getStringForKey("a", "none"), "none") << content;
        EXPECT_NE(readAll(dir.file("rz4control/UserDefault.xml")).find("<userDefaultRoot"), std::string::npos)
            << content;
        store->setStringForKey("a", "2");
        CCUserDefault::purgeSharedUserDefault();
        EXPECT_EQ(CCUserDefault::sharedUserDefault()->getStringForKey("a"), "2") << content;
    }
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

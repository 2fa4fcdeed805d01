// Settings store and file lookup, each in a private temporary folder.
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "framework/model/resources/UserFolders.h"
#include "tests/framework/model/FwTestSupport.h"

using namespace fw;

namespace {

// A missing file and an empty one both come back as "", so a test that must tell them apart asks
// std::filesystem::exists as well.
std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The store is one shared object, so it is purged on both sides of each test: before, so that the
// test builds its own store from its own folder, and after, so that none pointing at a removed
// folder is left for the next test.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { CCUserDefault::purgeSharedUserDefault(); }
    void TearDown() override { CCUserDefault::purgeSharedUserDefault(); }
    fwtest::TempDir dir;
    // Must stay below dir: members are built in the order they are declared, and this one calls
    // dir.path(). They are destroyed in reverse, so the variable is dealt with before the folder.
    fwtest::ScopedEnv config{"XDG_CONFIG_HOME", dir.path()};
};

TEST_F(SettingsTest, ValuesRoundTripThroughTheFile) {
    CCUserDefault* store = CCUserDefault::sharedUserDefault();
    // The path is the folder from XDG_CONFIG_HOME plus rz4control/UserDefault.xml, which shows
    // that the fixture's variable is in effect and the user's real settings stay out of the test.
    EXPECT_EQ(CCUserDefault::getXMLFilePath(), dir.file("rz4control/UserDefault.xml"));
    EXPECT_TRUE(store->getBoolForKey("missing", true));
    EXPECT_EQ(store->getStringForKey("missing", "dflt"), "dflt");

    store->setBoolForKey("useProxy", true);
    // Markup characters, quotes, leading blanks and doubled blanks in one value: each would be
    // lost or break the XML if the writer did not escape it or the reader trimmed or folded white
    // space.
    store->setStringForKey("proxyHost", "  host <&> \"quoted\"  two  spaces ");
    store->setStringForKey("empty", "");
    store->setIntegerForKey("port", 8080);

    // A new store reads what the old one flushed on each set.
    CCUserDefault::purgeSharedUserDefault();
    // The pointer must be fetched again, as the purge ended the store it named.
    store = CCUserDefault::sharedUserDefault();
    EXPECT_TRUE(store->getBoolForKey("useProxy", false));
    EXPECT_EQ(store->getStringForKey("proxyHost"), "  host <&> \"quoted\"  two  spaces ");
    // A stored empty string is a value of its own: the default "x" is for missing keys only.
    EXPECT_EQ(store->getStringForKey("empty", "x"), "");
    EXPECT_EQ(store->getIntegerForKey("port"), 8080);
    EXPECT_FALSE(store->getBoolForKey("proxyHost", false)) << "not a bool: the default";
}

// Each case puts something unusable at the settings path, then checks four things in turn: the
// default is returned, the old content is moved aside whole, the move is reported once, and the
// store can save again. All cases share one folder, so the names of the files moved aside add up
// from case to case.
TEST_F(SettingsTest, AnUnreadableFileIsMovedAsideAndTheDefaultsAreUsed) {
    const std::string folder = dir.file("rz4control");
    const std::string file = folder + "/UserDefault.xml";
    // The stream is a temporary, closed at the end of the statement, so the content is on disk
    // before the store looks. Binary mode keeps the bytes as given for the later comparison.
    auto writeFile = [&](const std::string& content) { std::ofstream(file, std::ios::binary) << content; };
    auto repeat = [](const std::string& piece, size_t times) {
        std::string out;
        out.reserve(piece.size() * times);
        for (size_t i = 0; i < times; ++i) out += piece;
        return out;
    };
    // A valid entry for key "a": in the cases that hold it whole, a store that took the file after
    // all would return "1", where the test expects "none".
    const std::string entry = "<entry key=\"a\" value=\"1\"/>";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::function<bool(const std::string&)> keptWhole;  ///< checks what was moved aside
    };
    // The returned check holds its own copy of the text, because the parameter is gone by the time
    // the loop runs the check.
    auto sameText = [&](std::string text) {
        return [text](const std::string& moved) { return readAll(moved) == text; };
    };
    // 200000 opening tags that are never closed, about 3.4 million bytes. A parser that calls
    // itself for each level would run out of stack, so the depth has to be judged before or
    // without such a descent.
    const std::string nested = repeat("<userDefaultRoot>", 200000) + entry;
    // Well formed apart from its size, so the size alone must get it refused. Rounding down and
    // adding one puts the entries just over the cap: an entry has 26 bytes, so a cap of 100 would
    // give 100 / 26 + 1 = 4 entries, or 104 bytes.
    const std::string oversized = "<userDefaultRoot>" +
                                  repeat(entry, CCUserDefault::kMaxFileSize / entry.size() + 1) +
                                  "</userDefaultRoot>";
    // Defeats a depth count that merely adds openings and subtracts closings: -1000 + 1 + 1000
    // ends at 1, while the tags after the stray closings really nest 1001 deep.
    const std::string hidden = repeat("</a>", 1000) + "<userDefaultRoot>" + repeat("<a>", 1000) + entry;
    // The last two cases are not regular files. Opening a pipe for reading normally waits for a
    // writer, so the store must find out what it is without hanging, and the folder has something
    // inside, so it must be moved with its content. The lambdas refer to the locals above, which
    // outlive the loop.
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
        // Needed on the first pass, when no store has made the folder yet; later passes find it
        // there and nothing changes.
        std::filesystem::create_directories(folder);
        c.make();
        // The purge comes after the bad file is in place, so the store fetched next is a new one
        // that meets that file.
        CCUserDefault::purgeSharedUserDefault();
        CCUserDefault* store = CCUserDefault::sharedUserDefault();
        EXPECT_EQ(store->getStringForKey("a", "none"), "none") << c.name;

        // Told once, and nothing lost: earlier files set aside keep their names.
        const std::string moved = store->takeSetAsideNotice();
        // The expected name is numbered by how many were moved before: the first is
        // UserDefault.xml.bad, the second UserDefault.xml.bad.1, and the ninth and last
        // UserDefault.xml.bad.8. A reused name would overwrite an earlier file.
        EXPECT_EQ(moved, file + ".bad" + (movedTo.empty() ? "" : "." + std::to_string(movedTo.size())))
            << c.name;
        EXPECT_TRUE(c.keptWhole(moved)) << c.name;
        // Taking the notice also clears it, so the second call has nothing to tell.
        EXPECT_EQ(store->takeSetAsideNotice(), "") << c.name;
        movedTo.push_back(moved);

        // The store works on: a new file is written and read back.
        store->setStringForKey("a", "2");
        CCUserDefault::purgeSharedUserDefault();
        store = CCUserDefault::sharedUserDefault();
        EXPECT_EQ(store->getStringForKey("a"), "2") << c.name;
        EXPECT_EQ(store->takeSetAsideNotice(), "") << c.name;
        // Clears the path for the next case: mkfifo fails on an existing name, and
        // create_directories cannot make a folder below a regular file.
        std::filesystem::remove(file);
    }
    // Checked once more after the last case, since a later move could have replaced a file that
    // was present when its own case ended.
    for (const std::string& moved : movedTo) EXPECT_TRUE(std::filesystem::exists(moved)) << moved;
}

// Keeps the permission bits and drops the file type: 0100600 & 07777 is 0600. A path that cannot
// be examined gives 0, which matches none of the expected modes, so a missing file fails the test.
// stat follows links, so for a link this is the mode of its target.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Saves a password once into a folder that does not exist yet and once into one that others can
// read, and expects the same private modes both times. The second case shows that saving tightens
// what is already there and does not just create new files privately.
TEST_F(SettingsTest, EverySaveLeavesTheFileAndItsFolderTheOwnersAlone) {
    const std::string folder = dir.file("rz4control");
    const std::string file = folder + "/UserDefault.xml";
    struct Case {
        const char* name;
        std::function<void()> before;
    };
    const Case cases[] = {
        {"made new under an open umask", [] {}},
        {"left open by an earlier version",
         [&] {
             std::filesystem::create_directories(folder);
             std::ofstream(file) << "<userDefaultRoot/>";
             ::chmod(folder.c_str(), 0755);
             ::chmod(file.c_str(), 0644);
         }},
    };
    // With the mask at 0 the system removes no bits from the modes asked for, so 0600 and 0700 can
    // only come from the store's own doing. The old mask is put back after the loop, because it
    // belongs to the whole test process.
    const mode_t umask = ::umask(0);
    for (const Case& c : cases) {
        std::filesystem::remove_all(folder);
        c.before();
        CCUserDefault::purgeSharedUserDefault();
        CCUserDefault::sharedUserDefault()->setStringForKey("proxyPassword", "secret");
        EXPECT_EQ(modeOf(file), 0600u) << c.name;
        EXPECT_EQ(modeOf(folder), 0700u) << c.name;
        // Makes sure the file whose mode was checked is the one that holds the saved value.
        EXPECT_NE(readAll(file).find("secret"), std::string::npos) << c.name;
        // Only the file: no temporary left beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << c.name;
    }
    ::umask(umask);
}

TEST_F(SettingsTest, TheNoticeThatSettingsCannotBeSavedNamesThePathAndTheReasonOnce) {
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* reason;  ///< empty: saving works and nothing is said
    };
    const std::string folder = dir.file("rz4control");
    // In the second case a regular file has the folder's name, so no path below it can be reached
    // and the system gives "Not a directory" as the reason.
    const Case cases[] = {
        {"a writable home", [] {}, ""},
        {"a file where the folder belongs", [&] { std::ofstream(folder) << "x"; }, "Not a directory"},
    };
    for (const Case& c : cases) {
        // Removes a folder with its content as well as a plain file, so it clears up whatever the
        // previous case left.
        std::filesystem::remove_all(folder);
        c.make();
        CCUserDefault::purgeSharedUserDefault();
        CCUserDefault* store = CCUserDefault::sharedUserDefault();
        // The first character of the reason decides: an empty reason means that no notice at all
        // is expected.
        const std::string expected = *c.reason ? "Settings cannot be saved in " + folder +
                                                     "/UserDefault.xml: " + c.reason
                                               : std::string();
        EXPECT_EQ(store->takeCannotSaveNotice(), expected) << c.name;
        EXPECT_EQ(store->takeCannotSaveNotice(), "") << c.name << ": told once";
        store->setStringForKey("a", "1");
        // flush must agree with the notice: true when the reason is empty, false when there is
        // one.
        EXPECT_EQ(store->flush(), !*c.reason) << c.name;
    }
}

// A read-only home needs a read-only mount: made in a mount namespace of a child of its own, so the
// test process keeps its view.
TEST_F(SettingsTest, AReadOnlyHomeIsNamedInTheNotice) {
    // The child's memory is its own after the fork, so the notice comes back as text through this
    // pipe and the parent does the checking.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        // Stays as it is when the system refuses the namespace or a mount, which needs privileges;
        // the parent turns this prefix into a skipped test.
        std::string notice = "skip: no mount namespace";
        // The order matters. The child first gets its own namespace, then makes all mounts in it
        // private so that nothing spreads back, and only then lays the read-only tmpfs over the
        // test folder.
        if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount("tmpfs", dir.path().c_str(), "tmpfs", MS_RDONLY, nullptr) == 0) {
            // The child inherited the parent's memory, so any store built before the mount must go
            // first.
            CCUserDefault::purgeSharedUserDefault();
            notice = CCUserDefault::sharedUserDefault()->takeCannotSaveNotice();
        }
        // A short or failed write gives exit status 1, so the parent does not compare half a
        // notice. Leaving by _exit keeps the child from running the fixture's teardown and
        // destructors, which belong to the parent.
        const ssize_t written = ::write(pipeEnds[1], notice.data(), notice.size());
        ::_exit(written == ssize_t(notice.size()) ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    std::string notice;
    char buffer[512];
    // Reads until the end of the pipe, which comes only once every write end is closed. That is
    // why the parent closes its own copy first: with it open, this loop would never end.
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) notice.append(buffer, size_t(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // rfind with position 0 looks only at the start of the text, so this is a test for the prefix.
    if (notice.rfind("skip:", 0) == 0) GTEST_SKIP() << notice;
    EXPECT_EQ(notice, "Settings cannot be saved in " + dir.file("rz4control/UserDefault.xml") +
                          ": Read-only file system");
}

// The purge after each test drops the shared object with the root, search paths or replacement
// class a test gave it. No environment is set here, so a test that depends on the user folders
// sets the variables itself.
class FileUtilsTest : public ::testing::Test {
protected:
    void TearDown() override { CCFileUtils::purgeFileUtils(); }
    fwtest::TempDir dir;
};

TEST_F(FileUtilsTest, NamesAreLookedUpInTheSearchPathsInOrder) {
    std::filesystem::create_directories(dir.file("medium/Common"));
    std::filesystem::create_directories(dir.file("data/Common"));
    // The same name exists in two folders with different text, so the content read later shows
    // which one was chosen.
    std::ofstream(dir.file("data/Common/a.txt")) << "data";
    std::ofstream(dir.file("medium/Common/a.txt")) << "medium";
    std::ofstream(dir.file("data/only.txt")) << "only";
    std::ofstream(dir.file("root.txt")) << "root";

    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    files->setResourceRootPath(dir.path());
    files->setSearchPaths({"medium", "data"});
    EXPECT_EQ(files->fullPathForFilename("Common/a.txt"), dir.file("medium/Common/a.txt"));
    EXPECT_EQ(files->fullPathForFilename("only.txt"), dir.file("data/only.txt"));
    // root.txt lies in neither search path: the resource root itself is tried too.
    EXPECT_EQ(files->fullPathForFilename("root.txt"), dir.file("root.txt"));
    // A name found nowhere comes back unchanged, so a caller cannot take a non-empty result as
    // proof that the file exists.
    EXPECT_EQ(files->fullPathForFilename("nowhere.txt"), "nowhere.txt");

    unsigned long size = 0;
    // The data goes through the same lookup, hence "medium". The caller owns the buffer and frees
    // it with delete[], and the length is in size, 6 here.
    unsigned char* bytes = files->getFileData("Common/a.txt", "rb", &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size), "medium");
    delete[] bytes;
    EXPECT_EQ(files->getFileData("nowhere.txt", "rb", &size), nullptr);
    // size still held 6 from the read before, so this shows that a failed read resets it.
    EXPECT_EQ(size, 0u);
}

TEST_F(FileUtilsTest, TheUsersFilesAndTheFetchableOnesHaveFoldersOfTheirOwnMadePrivate) {
    fwtest::ScopedEnv home("HOME", dir.file("home"));
    struct Case {
        const char* name;
        const char* data;   ///< XDG_DATA_HOME, nullptr unset
        const char* cache;  ///< XDG_CACHE_HOME, nullptr unset
        const char* writable;
        const char* cachePath;
    };
    const Case cases[] = {
        {"the variables", "xdata", "xcache", "xdata/rz4control/", "xcache/rz4control/"},
        {"the defaults under the home", nullptr, nullptr, "home/.local/share/rz4control/", "home/.cache/rz4control/"},
    };
    const mode_t umask = ::umask(0);
    for (const Case& c : cases) {
        // Both variables are first cleared, and then set only if the case names a folder, so the
        // second case really runs without them whatever the environment of the test run holds.
        fwtest::ScopedEnv data("XDG_DATA_HOME", nullptr);
        fwtest::ScopedEnv cache("XDG_CACHE_HOME", nullptr);
        if (c.data) ::setenv("XDG_DATA_HOME", dir.file(c.data).c_str(), 1);
        if (c.cache) ::setenv("XDG_CACHE_HOME", dir.file(c.cache).c_str(), 1);
        // There is no purge between the cases, so the same object must work out its paths from the
        // environment again at each call.
        CCFileUtils* files = CCFileUtils::sharedFileUtils();
        EXPECT_EQ(files->getWritablePath(), dir.file(c.writable)) << c.name;
        EXPECT_EQ(files->getCachePath(), dir.file(c.cachePath)) << c.name;
        // Asking for the path must also have made the folder, since modeOf gives 0 for one that is
        // missing.
        EXPECT_EQ(modeOf(files->getWritablePath()), 0700u) << c.name;
        EXPECT_EQ(modeOf(files->getCachePath()), 0700u) << c.name;
    }
    ::umask(umask);
}

TEST_F(FileUtilsTest, WithoutHomeTheFoldersComeFromThePasswordDatabaseNeverFromTmp) {
    fwtest::ScopedEnv home("HOME", nullptr);
    fwtest::ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    // A relative value and, on the next line, an empty one both count as unset, so the data and
    // cache folders fall back to the home like the others.
    fwtest::ScopedEnv data("XDG_DATA_HOME", "relative/ignored");
    fwtest::ScopedEnv cache("XDG_CACHE_HOME", "");
    fwtest::ScopedEnv state("XDG_STATE_HOME", nullptr);
    const struct passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr) << "the test runs as a user the password database knows";
    // Copied at once, because getpwuid may reuse its storage at the next call and the code under
    // test may make such a call.
    const std::string own = entry->pw_dir;
    EXPECT_EQ(UserFolders::home(), own);
    EXPECT_EQ(UserFolders::config(), own + "/.config/rz4control");
    EXPECT_EQ(UserFolders::data(), own + "/.local/share/rz4control");
    EXPECT_EQ(UserFolders::cache(), own + "/.cache/rz4control");
    EXPECT_EQ(UserFolders::state(), own + "/.local/state/rz4control");
    EXPECT_EQ(CCUserDefault::getXMLFilePath(), own + "/.config/rz4control/UserDefault.xml");
}

// What one run leaves for the next: in the variable's folder when it names an absolute one, else
// under the home, as the other folders are.
TEST_F(FileUtilsTest, TheStateFolderIsTheVariablesWhenAbsoluteElseUnderTheHome) {
    fwtest::ScopedEnv home("HOME", dir.file("home"));
    struct Case {
        const char* name;
        const char* variable;  ///< XDG_STATE_HOME, nullptr unset
        // The state is a std::string because dir.file() builds it on the spot; a plain pointer
        // into that result would dangle.
        std::string state;
    };
    const Case cases[] = {
        {"absolute", "/var/lib/somewhere", "/var/lib/somewhere/rz4control"},
        {"unset", nullptr, dir.file("home/.local/state/rz4control")},
        {"empty", "", dir.file("home/.local/state/rz4control")},
        {"relative", "state", dir.file("home/.local/state/rz4control")},
    };
    for (const Case& c : cases) {
        fwtest::ScopedEnv state("XDG_STATE_HOME", nullptr);
        if (c.variable) ::setenv("XDG_STATE_HOME", c.variable, 1);
        EXPECT_EQ(UserFolders::state(), c.state) << c.name;
    }
}

TEST_F(FileUtilsTest, ARelativeHomeIsRefusedLikeAnUnsetOne) {
    fwtest::ScopedEnv home("HOME", "relative/home");
    const struct passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr) << "the test runs as a user the password database knows";
    // A relative home would depend on the directory the program was started in, so the password
    // database decides here too.
    EXPECT_EQ(UserFolders::home(), std::string(entry->pw_dir));
}

// An earlier version left its folders 0755; every folder of ours is narrowed at start, the cache
// folder too, though nothing else in it is made or touched then.
TEST_F(FileUtilsTest, FoldersAnEarlierVersionLeftOpenAreNarrowedAtStart) {
    fwtest::ScopedEnv config("XDG_CONFIG_HOME", dir.file("config"));
    fwtest::ScopedEnv data("XDG_DATA_HOME", dir.file("data"));
    fwtest::ScopedEnv cache("XDG_CACHE_HOME", dir.file("cache"));
    // The mode is set with chmod, as the process's umask could already have narrowed a new folder
    // and hidden a missing correction.
    for (const char* folder : {"config/rz4control", "data/rz4control", "cache/rz4control"}) {
        std::filesystem::create_directories(dir.file(folder));
        ::chmod(dir.file(folder).c_str(), 0755);
    }
    ::chmod(dir.file("cache").c_str(), 0755);
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    files->moveUserFilesOutOfCache();  // what the executable runs first
    EXPECT_EQ(modeOf(dir.file("cache/rz4control")), 0700u);
    EXPECT_EQ(modeOf(dir.file("data/rz4control")), 0700u);
    // The config folder is checked only after makeFolders, which must narrow a folder that already
    // exists and still report success.
    EXPECT_TRUE(UserFolders::makeFolders(UserFolders::config()));
    EXPECT_EQ(modeOf(dir.file("config/rz4control")), 0700u);
    EXPECT_EQ(modeOf(dir.file("cache")), 0755u) << "a parent is not ours to narrow";
}

// The folder looked at is the folder narrowed: a link in a folder's place leaves the folder it
// points to as it was, and a folder of ours its owner may not even read is narrowed all the same.
TEST_F(FileUtilsTest, NarrowingChangesOnlyAFolderOfOursAtThePathItselfNeverOneALinkNames) {
    struct Case {
        const char* name;
        mode_t before;
        bool link;  ///< the path is a link to the folder
        mode_t after;
    };
    // The second case shows that the mode is set outright and not just masked: 0311 & 0700 would
    // leave 0300, but 0700 is expected. It also rules out opening the folder for reading first.
    const Case cases[] = {
        {"wide folder", 0755, false, 0700},
        {"folder its owner cannot read", 0311, false, 0700},
        {"link to a wide folder", 0755, true, 0755},
    };
    for (Case const& c : cases) {
        const std::string folder = dir.file(std::string("narrow/") + c.name);
        std::filesystem::create_directories(folder);
        ::chmod(folder.c_str(), c.before);
        std::string path = folder;
        if (c.link) {
            path = folder + " (link)";
            std::filesystem::create_directory_symlink(folder, path);
        }
        UserFolders::narrow(path);
        // Looks at the folder and not at the path given to narrow, so in the link case it sees
        // whether the target was changed.
        EXPECT_EQ(modeOf(folder), c.after) << c.name;
        ::chmod(folder.c_str(), 0700);
    }
}

// Earlier versions kept presets and data files in the cache folder. Moved into the data folder at
// start: nothing overwritten, nothing lost, and a second start changes nothing.
TEST_F(FileUtilsTest, UserFilesInTheOldCacheFolderMoveOnceWithoutOverwritingAnything) {
    fwtest::ScopedEnv data("XDG_DATA_HOME", dir.file("data"));
    fwtest::ScopedEnv cache("XDG_CACHE_HOME", dir.file("cache"));
    auto write = [&](const std::string& name, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
        std::ofstream(dir.file(name)) << text;
    };
    write("cache/rz4control/Presets/Club Night", "old club");
    write("cache/rz4control/Presets/Jazz Trio", "old jazz");
    write("cache/rz4control/SpeakerTunings/Main/a.lua", "tuning");
    write("cache/rz4control/update.xml", "list");
    write("cache/rz4control/updRz4Tar", "image");
    write("data/rz4control/Presets/Jazz Trio", "new jazz");  // saved since: the newer copy stays

    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    // Club Night and the tuning are the 2 that move. Jazz Trio stays because the data folder has
    // one already, and the two update files belong in the cache.
    EXPECT_EQ(files->moveUserFilesOutOfCache(), 2);
    struct Expect {
        const char* path;
        const char* text;  ///< nullptr: gone
    };
    // Both versions of Jazz Trio survive, each in its place, while the SpeakerTunings folder must
    // be gone and not left behind empty.
    const Expect after[] = {
        {"data/rz4control/Presets/Club Night", "old club"},
        {"data/rz4control/Presets/Jazz Trio", "new jazz"},
        {"data/rz4control/SpeakerTunings/Main/a.lua", "tuning"},
        {"cache/rz4control/Presets/Club Night", nullptr},
        {"cache/rz4control/Presets/Jazz Trio", "old jazz"},
        {"cache/rz4control/SpeakerTunings", nullptr},
        {"cache/rz4control/update.xml", "list"},
        {"cache/rz4control/updRz4Tar", "image"},
        {"data/rz4control/update.xml", nullptr},
    };
    // The whole table is checked after the first start and again after the second, which must move
    // nothing and so return 0.
    for (int start = 1; start <= 2; ++start) {
        for (const Expect& e : after) {
            if (e.text) {
                EXPECT_EQ(readAll(dir.file(e.path)), e.text) << e.path << " after start " << start;
            } else {
                EXPECT_FALSE(std::filesystem::exists(dir.file(e.path))) << e.path << " after start " << start;
            }
        }
        if (start == 1) {
            EXPECT_EQ(files->moveUserFilesOutOfCache(), 0) << "the second start";
        }
    }
}

TEST_F(FileUtilsTest, AReadUpToACapTakesOnlyRegularFilesWithinItAndNamesOneTooLarge) {
    using Result = CCFileUtils::ReadResult;
    std::ofstream(dir.file("empty"));
    std::ofstream(dir.file("ten")) << "0123456789";
    std::ofstream(dir.file("eleven")) << "0123456789A";
    std::filesystem::create_directories(dir.file("folder"));
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    // Seen through the link this is a device, not a regular file, and its size gives no warning
    // that reading it never ends.
    std::filesystem::create_symlink("/dev/zero", dir.file("zeros"));
    struct Case {
        const char* name;
        Result result;
        size_t bytes;
    };
    // The cap in the loop is 10 bytes and is itself allowed: "ten" is read in full, while "eleven"
    // is one over and gives no bytes at all, not the first ten.
    const Case cases[] = {
        {"empty", Result::Read, 0},          {"ten", Result::Read, 10},
        {"eleven", Result::TooLarge, 0},     {"missing", Result::Unreadable, 0},
        {"folder", Result::Unreadable, 0},   {"fifo", Result::Unreadable, 0},  // would wait for a writer
        {"zeros", Result::Unreadable, 0},    // would never end
    };
    std::vector<std::string> logged;
    setLogHandler([&](const std::string& line) { logged.push_back(line); });
    for (const Case& c : cases) {
        // Starts with one byte in it, so a size of 0 proves that a refused read empties the
        // buffer.
        std::vector<unsigned char> out{'x'};
        EXPECT_EQ(CCFileUtils::sharedFileUtils()->readFileUpTo(dir.file(c.name), out, 10), c.result) << c.name;
        EXPECT_EQ(out.size(), c.bytes) << c.name;
    }
    // The handler refers to the local vector, so it must be taken out before that vector goes
    // away.
    setLogHandler(nullptr);
    // Exactly one line is expected: only the file over the cap is logged, and the unreadable ones
    // are told by the result alone.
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

// The call goes through a CCFileUtils pointer, so the answer shows that the override is reached
// virtually. The purge in TearDown keeps this replacement from serving later tests.
TEST_F(FileUtilsTest, TestsCanInstallTheirOwnLookup) {
    CCFileUtils::setSharedFileUtils(new OverridingFileUtils());
    EXPECT_EQ(CCFileUtils::sharedFileUtils()->fullPathForFilename("x.png"), "/virtual/x.png");
}

}  // namespace

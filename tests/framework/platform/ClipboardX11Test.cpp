// The X clipboard against another program on a virtual X server of the test's own: what a paste reads
// is what the selection's owner holds at that moment, whole or handed over in INCR parts, cut at the
// bound (a paste's text at its last whole line), and nothing (said as unreadable) from an owner that
// never answers or never ends; a copy reaches other programs, pastes back, and never takes the
// clipboard back from a program that copied after it.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/platform/SdlClipboard.h"
#include "framework/platform/XSelectionReader.h"
#include "tests/support/ChildProcess.h"

namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;

const std::string kOnOwnDisplay = RZ4_SOURCE_DIR "/tests/support/on-own-display";
const std::string kSelectionOwner = RZ4_BINARY_DIR "/tests/tools/selectionowner";
// Hang guards only.
constexpr std::chrono::seconds kGuard{60};

/// Each case on a display of its own, named in DISPLAY while it runs.
class ClipboardX11 : public ::testing::Test {
protected:
    void SetUp() override {
        display_ = std::make_unique<ChildProcess>(std::vector<std::string>{
            kOnOwnDisplay, "sh", "-c", "echo \"$DISPLAY\"; echo ready; exec sleep 3600"});
        ASSERT_TRUE(display_->waitForLine("ready", kGuard)) << display_->output();
        const std::string output = display_->output();
        setenv("DISPLAY", output.substr(0, output.find('\n')).c_str(), 1);
        unsetenv("SDL_VIDEODRIVER");
    }
    void TearDown() override {
        owner_.reset();
        // The launcher stops its server once its command ends.
        for (pid_t pid : display_->members("sleep")) kill(pid, SIGTERM);
        display_->wait(kGuard);
    }

    /// Another program holding the clipboard with `arguments` (selectionowner's), once it does.
    void own(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), kSelectionOwner);
        owner_ = std::make_unique<ChildProcess>(arguments);
        ASSERT_TRUE(owner_->waitForLine("selectionowner: owns CLIPBOARD", kGuard));
    }

    std::unique_ptr<ChildProcess> display_;
    std::unique_ptr<ChildProcess> owner_;
};

/// SDL's video on the test's display, for as long as it lives.
class SdlVideo {
public:
    SdlVideo() : up_(SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {}
    ~SdlVideo() {
        if (up_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool up() const { return up_; }

private:
    bool up_;
};

/// What another program reads from the clipboard (selectionowner --read), SDL answering meanwhile
/// where this process holds it.
std::string readByAnotherProgram() {
    ChildProcess reader({kSelectionOwner, "--read"});
    std::atomic<bool> ended{false};
    int code = -1;
    std::thread waiter([&] {
        code = reader.wait(kGuard);
        ended = true;
    });
    while (!ended) {
        SDL_PumpEvents();
        SDL_Delay(5);
    }
    waiter.join();
    return code == 0 ? reader.output() : "(read failed: " + std::to_string(code) + ")";
}

TEST_F(ClipboardX11, APasteReadsTheOwnersTextWholeOrInPartsWithinItsBounds) {
    const std::string x4000(4000, 'x'), x5000(5000, 'y');
    struct Case {
        const char* name;
        std::vector<std::string> owner;  // selectionowner's arguments; none: nobody holds it
        size_t longest;
        std::optional<fw::XSelectionReader::Reading> read;
    };
    const Case cases[] = {
        // Before any owner, on the fresh display.
        {"nobody holds it", {}, 100000, fw::XSelectionReader::Reading{"", false}},
        {"whole",
         {"a\xC3\xA9"
          "b"},
         100000,
         fw::XSelectionReader::Reading{"a\xC3\xA9"
                                       "b",
                                       false}},
        {"Latin-1 only",
         {"--string-only",
          "a\xC3\xA9"
          "b"},
         100000,
         fw::XSelectionReader::Reading{"a\xC3\xA9"
                                       "b",
                                       false}},
        {"4,000 in parts of 1,000",
         {"--incr", "1000", x4000},
         100000,
         fw::XSelectionReader::Reading{x4000, false}},
        {"5,000 in parts of 999",
         {"--incr", "999", x5000},
         100000,
         fw::XSelectionReader::Reading{x5000, false}},
        {"in parts, past the bound",
         {"--incr", "1000", x5000},
         3000,
         fw::XSelectionReader::Reading{x5000.substr(0, 3000), true}},
        {"whole, past the bound", {x5000}, 3000, fw::XSelectionReader::Reading{x5000.substr(0, 3000), true}},
        {"an owner that never answers", {"--silent", "unseen"}, 100000, std::nullopt},
        {"parts without end, cut at the bound",
         {"--incr", "1000", "--endless", x4000},
         3000,
         fw::XSelectionReader::Reading{x4000.substr(0, 3000), true}},
        // A bound far beyond what a byte a part can reach in the time allowed.
        {"parts without end, given up in time",
         {"--incr", "1", "--endless", "zz"},
         size_t(1) << 30,
         std::nullopt},
    };
    for (const Case& c : cases) {
        if (!c.owner.empty()) ASSERT_NO_FATAL_FAILURE(own(c.owner)) << c.name;
        fw::XSelectionReader reader(nullptr, 500ms, c.longest, nullptr);
        ASSERT_TRUE(reader.connected());
        const std::optional<fw::XSelectionReader::Reading> read = reader.readClipboard();
        ASSERT_EQ(read.has_value(), c.read.has_value()) << c.name;
        if (!read) continue;
        EXPECT_EQ(read->text, c.read->text) << c.name;
        EXPECT_EQ(read->cut, c.read->cut) << c.name;
    }
    // A read given up leaves no answer behind for the next one.
    ASSERT_NO_FATAL_FAILURE(own({"xyz"}));
    fw::XSelectionReader reader(nullptr, 500ms, 100, nullptr);
    const std::optional<fw::XSelectionReader::Reading> read = reader.readClipboard();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->text, "xyz");
}

TEST_F(ClipboardX11, ACopyReachesOtherProgramsAndPastesBack) {
    SdlVideo video;
    ASSERT_TRUE(video.up()) << SDL_GetError();
    fw::SdlClipboard clipboard;
    clipboard.setText(
        "a\xC3\xA9"
        "b");
    EXPECT_EQ(readByAnotherProgram(),
              "a\xC3\xA9"
              "b");
    EXPECT_EQ(clipboard.read(), std::optional<std::string>("a\xC3\xA9"
                                                           "b"));
}

TEST_F(ClipboardX11, AnotherProgramsCopyRightAfterOursIsWhatAPasteGivesAndKeeps) {
    SdlVideo video;
    ASSERT_TRUE(video.up()) << SDL_GetError();
    fw::SdlClipboard clipboard;
    clipboard.setText(
        "a\xC3\xA9"
        "b");
    const std::string b130(130, 'B');
    ASSERT_NO_FATAL_FAILURE(own({b130}));
    EXPECT_EQ(clipboard.read(), std::optional<std::string>(b130));
    // Whatever SDL still had to say to the server has been said by now: the other program keeps the
    // clipboard.
    SDL_PumpEvents();
    EXPECT_EQ(clipboard.read(), std::optional<std::string>(b130));
    EXPECT_EQ(readByAnotherProgram(), b130);
}

// A text of lines past the bound (a long log copied whole) keeps only its whole lines: the line the
// bound cuts is no line anyone copied.
TEST_F(ClipboardX11, ATextCutAtTheBoundEndsWithItsLastWholeLine) {
    SdlVideo video;
    ASSERT_TRUE(video.up()) << SDL_GetError();
    fw::SdlClipboard clipboard;
    std::string lines;
    while (lines.size() < 100000) lines += "10.0.0." + std::to_string(lines.size() % 250) + "\n";
    ASSERT_NO_FATAL_FAILURE(own({"--incr", "50000", "--endless", lines}));
    const std::optional<std::string> read = clipboard.read();
    ASSERT_TRUE(read.has_value());
    ASSERT_GT(read->size(), fw::Clipboard::kLongestText - 12) << "a line at most was dropped";
    EXPECT_LE(read->size(), fw::Clipboard::kLongestText);
    EXPECT_EQ(read->back(), '\n');
}

TEST_F(ClipboardX11, AnOwnerThatNeverAnswersIsUnreadableAndTheNextCopyPastes) {
    SdlVideo video;
    ASSERT_TRUE(video.up()) << SDL_GetError();
    fw::SdlClipboard clipboard;
    ASSERT_NO_FATAL_FAILURE(own({"--silent", "unseen"}));
    EXPECT_EQ(clipboard.read(), std::nullopt);
    ASSERT_NO_FATAL_FAILURE(own({"xyz"}));
    EXPECT_EQ(clipboard.read(), std::optional<std::string>("xyz"));
}

}  // namespace

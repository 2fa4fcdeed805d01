// The first end-to-end run: the real executable under a virtual X server, its discovery restricted
// to a fake unit on its own loopback address, driven by a script through the start screen, the
// discovery screen, the login and the home screen; then the unit goes away and the application
// returns to the discovery screen. The screenshots stay in the test's output folder.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FakeUnit.h"
#include "FrameImage.h"
#include "UnitTable.h"

namespace {

const std::string kExecutable = RZ4_BINARY_DIR "/app/rz4control";
const std::string kOutputFolder = RZ4_BINARY_DIR "/tests/app/output";
using Clock = std::chrono::steady_clock;

/// The application in its own process group, its standard output read line by line.
class Application {
public:
    explicit Application(std::vector<std::string> const& command) {
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<char*> argv;
            for (std::string const& word : command) argv.push_back(const_cast<char*>(word.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        fd_ = out[0];
    }
    ~Application() {
        if (pid_ > 0 && !exited_) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) close(fd_);
    }

    /// Reads output until a line equal to `line` arrives; false at the end of the output or after
    /// the hang guard.
    bool waitForLine(std::string const& line, std::chrono::seconds guard) {
        const auto deadline = Clock::now() + guard;
        while (Clock::now() < deadline) {
            for (size_t end; (end = pending_.find('\n')) != std::string::npos;) {
                const std::string got = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                output_ += got + "\n";
                if (got == line) return true;
            }
            if (!readSome(deadline)) return false;
        }
        return false;
    }
    /// The exit status once the process ends; -1 when it did not end normally or in time.
    int wait(std::chrono::seconds guard) {
        const auto deadline = Clock::now() + guard;
        while (readSome(deadline)) {
        }
        output_ += pending_;
        pending_.clear();
        int status = 0;
        while (Clock::now() < deadline) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(20000);
        }
        return -1;
    }
    std::string const& output() const { return output_; }

private:
    bool readSome(Clock::time_point deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, int(left)) <= 0) return false;
        char buffer[4096];
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n <= 0) return false;
        pending_.append(buffer, size_t(n));
        return true;
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    bool exited_ = false;
    std::string pending_;
    std::string output_;
};

/// The colour of the pixel at design point (x, y), y upward, as 0xRRGGBB.
uint32_t colourAt(fw::FrameImage const& image, int x, int y) {
    const auto p = image.pixel(x, image.height() - 1 - y);
    return uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b;
}

/// How many pixels of a rectangle (design points, y upward) have exactly that colour.
int countColour(fw::FrameImage const& image, int x0, int y0, int x1, int y1, uint32_t colour) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) count += colourAt(image, x, y) == colour ? 1 : 0;
    return count;
}

/// A fresh folder of the run `name` in the test output with the settings and writable folders of
/// that run, and the environment of a run against the loopback fake unit only; returns it.
std::filesystem::path prepareRun(std::string const& name) {
    mkdir(kOutputFolder.c_str(), 0755);
    const std::filesystem::path scratch = std::filesystem::path(kOutputFolder) / ("end-to-end-" + name + "-dirs");
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch / "config");
    std::filesystem::create_directories(scratch / "cache");
    setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (scratch / "cache").c_str(), 1);
    unsetenv("http_proxy");
    unsetenv("https_proxy");
    unsetenv("ftp_proxy");
    unsetenv("SDL_VIDEODRIVER");
    setenv("LSAN_OPTIONS", "suppressions=" RZ4_SOURCE_DIR "/tests/lsan-gl.supp", 1);
    return scratch;
}

/// The script's way from the start screen to the home screen of the one unit listed, once its
/// configuration has arrived.
const char* const kScriptToHome =
    "wait-screen 1\n"
    "touch-id SearchForDevices\n"
    "wait-screen 2\n"
    "wait-node 1000 30\n"
    "touch-node 1000\n"
    "wait-screen 3 30\n"
    "wait 2\n";

TEST(EndToEnd, StartDiscoverLogInShowHomeThenLoseTheUnitAndReturnToDiscovery) {
    fakeunit::FakeUnit unit(fakeunit::UnitTable::load(RZ4_FIXTURES_DIR "/demo-unit.xml"));
    unit.start();
    const std::filesystem::path scratch = prepareRun("home");
    const std::string discovery = kOutputFolder + "/end-to-end-discovery.png";
    const std::string home = kOutputFolder + "/end-to-end-home.png";
    const std::string back = kOutputFolder + "/end-to-end-back.png";
    for (std::string const& file : {discovery, home, back}) std::remove(file.c_str());

    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << "wait-screen 1\n"
                             "touch-id SearchForDevices\n"
                             "wait-screen 2\n"
                             "wait-node 1000 30     # the unit's button in the grid\n"
                             "wait 0.5\n"
                             "screenshot "
                          << discovery
                          << "\n"
                             "touch-node 1000\n"
                             "wait-screen 3 30\n"
                             "wait 3                # the configuration arrives, the meters move\n"
                             "screenshot "
                          << home
                          << "\n"
                             "say at-home\n"
                             "wait-screen 2 30\n"
                             "wait 0.5\n"
                             "screenshot "
                          << back << "\nquit\n";

    Application app({"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", kExecutable, "--interface",
                     unit.address(), "--script", script});
    const bool home_reached = app.waitForLine("script: at-home", std::chrono::seconds(120));
    unit.stop();
    const int code = app.wait(std::chrono::seconds(120));
    ASSERT_TRUE(home_reached) << app.output();
    ASSERT_EQ(code, 0) << app.output();

    // The discovery screen lists the unit: its button holds the unit's picture in the first cell.
    const fw::FrameImage listed = fw::FrameImage::loadPng(discovery);
    ASSERT_EQ(listed.width(), 1024);
    EXPECT_GT(countColour(listed, 43, 455, 243, 540, 0x6fb1f0), 20) << "no unit picture in the first cell";

    // The home screen shows the chain: the room EQ block on (the front chain's blue), the
    // sub-harmonic synthesiser off (dark), the high band's blocks in its amber.
    const fw::FrameImage chain = fw::FrameImage::loadPng(home);
    EXPECT_EQ(colourAt(chain, 390, 520), 0x2e86deu);
    EXPECT_EQ(colourAt(chain, 630, 520), 0x1e2228u);
    EXPECT_EQ(colourAt(chain, 222, 385), 0xc98a12u);

    // Back on the discovery screen: the diagram is gone.
    const fw::FrameImage returned = fw::FrameImage::loadPng(back);
    EXPECT_NE(colourAt(returned, 390, 520), 0x2e86deu);
    EXPECT_EQ(unit.loginsAccepted(), 1);
}

/// Runs the application against `unit` from the start screen through the home screen, touches the
/// home block `block`, and writes a screenshot of the graphic-EQ screen to `shot`.
void showGraphicEqualiser(fakeunit::FakeUnit& unit, std::string const& block, std::string const& shot) {
    const std::filesystem::path scratch = prepareRun(block);
    std::remove(shot.c_str());
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kScriptToHome << "touch-id " << block
                          << "\n"
                             "wait-screen 9\n"
                             "wait 1                # the bands' values arrive\n"
                             "screenshot "
                          << shot << "\nquit\n";

    Application app({"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", kExecutable, "--interface",
                     unit.address(), "--script", script});
    const int code = app.wait(std::chrono::seconds(120));
    unit.stop();
    ASSERT_EQ(code, 0) << app.output();
}

// The graph spans (32, 120) to (992, 620); its plot runs from x 77 to 962 (31 slots of 28.55
// points) and from -12 dB at y 165 to +12 dB at y 590 (17.7 points a dB, 0 dB at y 377.5).
int slotX(int band) {
    return int(77.f + (float(band) + 0.5f) * 885.f / 31.f);
}
int gainY(float db) {
    return int(377.5f + db * 425.f / 24.f);
}

TEST(EndToEnd, HomeOpensTheStereoGraphicEqualiserWithItsBandsAsBarsAndKnobs) {
    fakeunit::FakeUnit unit(fakeunit::UnitTable::load(RZ4_FIXTURES_DIR "/demo-unit.xml"));
    unit.start();
    const std::string shot = kOutputFolder + "/end-to-end-geq.png";
    ASSERT_NO_FATAL_FAILURE(showGraphicEqualiser(unit, "GEQStereo", shot));

    const fw::FrameImage geq = fw::FrameImage::loadPng(shot);
    ASSERT_EQ(geq.width(), 1024);
    auto rgb = [&](int x, int y) { return geq.pixelFromBottom(x, y); };
    // Band 0 at +4 dB: a red-orange bar; band 30 at +2.5 dB: a yellow one; each half-way up.
    const auto low = rgb(slotX(0), gainY(2.f));
    EXPECT_GT(low.r, 150);
    EXPECT_LT(low.g, 100);
    const auto high = rgb(slotX(30), gainY(1.25f));
    EXPECT_GT(high.r, 150);
    EXPECT_GT(high.g, 150);
    EXPECT_LT(high.b, 80);
    // Band 21 at -3 dB: its bar hangs below the 0 dB line; the plot beside it is grey.
    const auto dip = rgb(slotX(21), gainY(-1.5f));
    EXPECT_GT(dip.r, 150);
    EXPECT_GT(dip.g, 100);
    const auto between = rgb(slotX(21) + 13, gainY(-1.5f));
    EXPECT_LT(between.r, 90);
    // The knobs: whitish quads on the gains, lighter than the bar below them.
    const auto knob = rgb(slotX(0), gainY(4.f));
    EXPECT_GT(knob.g, low.g + 40);
    EXPECT_GT(knob.b, 100);
    // Band 0's bar reaches above +3.6 dB.
    EXPECT_GT(rgb(slotX(0), gainY(3.6f)).r, 150);
}

TEST(EndToEnd, AUnitWithTwoGraphicEqualisersOpensTheLeftOneFromItsOwnHomeBlock) {
    fakeunit::UnitTable table = fakeunit::UnitTable::load(RZ4_FIXTURES_DIR "/demo-unit.xml");
    fakeunit::UnitVariable config = *table.find(R"(\\Node\Wizard\SV\LoadedConfigString)");
    const std::string stereo = "CLASS,OrbitlineGEQ,StereoGEQ,NumChans,2,";
    const size_t at = config.text.find(stereo);
    ASSERT_NE(at, std::string::npos);
    config.text.replace(at, stereo.size(),
                        "CLASS,OrbitlineGEQ,LeftGEQ,NumChans,1,CLASS,OrbitlineGEQ,RightGEQ,NumChans,1,");
    config.raw = config.text;
    fakeunit::FakeUnit unit(table);
    unit.setVariable(config);
    unit.start();
    const std::string shot = kOutputFolder + "/end-to-end-geq-left.png";
    ASSERT_NO_FATAL_FAILURE(showGraphicEqualiser(unit, "LeftGEQ", shot));

    // The left equaliser's curve: band 0 at +3 dB, so nothing of it at +3.6 dB, and the red bar below.
    const fw::FrameImage geq = fw::FrameImage::loadPng(shot);
    ASSERT_EQ(geq.width(), 1024);
    EXPECT_LT(geq.pixelFromBottom(slotX(0), gainY(3.6f)).r, 90);
    const auto low = geq.pixelFromBottom(slotX(0), gainY(1.5f));
    EXPECT_GT(low.r, 150);
    EXPECT_LT(low.g, 100);
}

TEST(EndToEnd, HomeOpensTheSubHarmonicSynthesiserWithFadedSlidersUntilItIsSwitchedOn) {
    fakeunit::FakeUnit unit(fakeunit::UnitTable::load(RZ4_FIXTURES_DIR "/demo-unit.xml"));
    unit.start();
    const std::string off = kOutputFolder + "/end-to-end-shs-off.png";
    const std::string on = kOutputFolder + "/end-to-end-shs-on.png";
    const std::filesystem::path scratch = prepareRun("shs");
    for (std::string const& file : {off, on}) std::remove(file.c_str());
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kScriptToHome
                          << "touch-id Subharmonic\n"
                             "wait-screen 13\n"
                             "wait 1\n"
                             "screenshot "
                          << off
                          << "\n"
                             "touch-id EnableButton\n"
                             "say pressed\n"
                             "wait 1\n"
                             "screenshot "
                          << on << "\nquit\n";

    Application app({"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", kExecutable, "--interface",
                     unit.address(), "--script", script});
    // The unit's switch reports its text in step with the value the button wrote.
    const std::string path = R"(\\Preset\SubharmonicSynth\SV\SubharmonicSynth)";
    const bool pressed = app.waitForLine("script: pressed", std::chrono::seconds(120));
    if (pressed && unit.waitForLine("set \"" + path + "\\f\" \"1\""))
        unit.changeValue(path, "\\*", {"On", "1", "100", "1"});
    const int code = app.wait(std::chrono::seconds(120));
    unit.stop();
    ASSERT_TRUE(pressed) << app.output();
    ASSERT_EQ(code, 0) << app.output();

    // The thumbs of the three sliders stand at the left of their tracks (values -12, -6 and -18 dB
    // of -40 to 0 dB); faded while off, full once on.
    auto brightest = [](fw::FrameImage const& image, int y) {
        int best = 0;
        for (int x = 380; x < 860; ++x) {
            const auto p = image.pixelFromBottom(x, y);
            best = std::max(best, int(p.r) + int(p.g) + int(p.b));
        }
        return best;
    };
    const fw::FrameImage faded = fw::FrameImage::loadPng(off);
    const fw::FrameImage full = fw::FrameImage::loadPng(on);
    ASSERT_EQ(faded.width(), 1024);
    for (int y : {440, 340, 240}) {
        SCOPED_TRACE(y);
        EXPECT_GT(brightest(full, y), 600) << "a full white thumb";
        EXPECT_LT(brightest(faded, y), brightest(full, y) - 100) << "a faded thumb";
    }
}

}  // namespace

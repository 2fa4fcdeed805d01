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
#include <cmath>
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

/// Settings and the writable folder of one run only, in an emptied folder of that name under the
/// output folder, no proxies and the default video driver; returns the folder.
std::filesystem::path freshRun(std::string const& name) {
    const std::filesystem::path scratch = std::filesystem::path(kOutputFolder) / name;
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

TEST(EndToEnd, StartDiscoverLogInShowHomeThenLoseTheUnitAndReturnToDiscovery) {
    fakeunit::FakeUnit unit(fakeunit::UnitTable::load(RZ4_FIXTURES_DIR "/demo-unit.xml"));
    unit.start();
    mkdir(kOutputFolder.c_str(), 0755);
    const std::string discovery = kOutputFolder + "/end-to-end-discovery.png";
    const std::string home = kOutputFolder + "/end-to-end-home.png";
    const std::string back = kOutputFolder + "/end-to-end-back.png";
    for (std::string const& file : {discovery, home, back}) std::remove(file.c_str());

    const std::filesystem::path scratch = freshRun("end-to-end-home-dirs");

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

}  // namespace

namespace {

/// Runs the application against the demonstration unit from the start screen to the home screen,
/// touches the home block `block`, waits for screen `screen` and writes a screenshot to `shot`.
void showFromHome(std::string const& block, int screen, std::string const& shot) {
    fakeunit::FakeUnit unit(fakeunit::UnitTable::load(RZ4_FIXTURES_DIR "/demo-unit.xml"));
    unit.start();
    mkdir(kOutputFolder.c_str(), 0755);
    std::remove(shot.c_str());
    const std::filesystem::path scratch = freshRun("end-to-end-" + block + "-dirs");

    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << "wait-screen 1\n"
                             "touch-id SearchForDevices\n"
                             "wait-screen 2\n"
                             "wait-node 1000 30\n"
                             "touch-node 1000\n"
                             "wait-screen 3 30\n"
                             "wait 2                # the configuration arrives\n"
                             "touch-id "
                          << block << "\nwait-screen " << screen
                          << "\n"
                             "wait 1.5              # the bands and the measurements arrive\n"
                             "screenshot "
                          << shot << "\nquit\n";

    Application app({"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", kExecutable, "--interface",
                     unit.address(), "--script", script});
    const int code = app.wait(std::chrono::seconds(120));
    unit.stop();
    ASSERT_EQ(code, 0) << app.output();
}

/// Pixels of a rectangle (design points, y upward) for which the test holds.
template <typename Test>
int countWhere(fw::FrameImage const& image, int x0, int y0, int x1, int y1, Test test) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) count += test(image.pixel(x, image.height() - 1 - y)) ? 1 : 0;
    return count;
}

// The graph spans (12, 266) to (1012, 638); its plot runs from 20 Hz at x 57 to 22 kHz at x 982
// and from -20 dB at y 311 to +20 dB at y 608.
int peqX(float hz) {
    return int(57.f + 925.f * std::log10(hz / 20.f) / std::log10(1100.f));
}
int peqY(float db) {
    return int(459.5f + db * 297.f / 40.f);
}

}  // namespace

TEST(EndToEnd, HomeOpensTheRoomAndTheMidOutputParametricEqualisersWithBandsAndMeasurements) {
    const std::string room = kOutputFolder + "/end-to-end-peq-room.png";
    ASSERT_NO_FATAL_FAILURE(showFromHome("REQ", 8, room));
    const fw::FrameImage req = fw::FrameImage::loadPng(room);
    ASSERT_EQ(req.width(), 1024);
    // Band 1 (63 Hz, +4.5 dB), selected: its red handle.
    EXPECT_GT(countWhere(req, peqX(63.f) - 20, peqY(4.5f) - 20, peqX(63.f) + 20, peqY(4.5f) + 20,
                         [](auto p) { return p.r > 200 && p.g < 110 && p.b < 110; }),
              100);
    // Band 2 (125 Hz, -3 dB): its yellow handle.
    EXPECT_GT(countWhere(req, peqX(125.f) - 16, peqY(-3.f) - 16, peqX(125.f) + 16, peqY(-3.f) + 16,
                         [](auto p) { return p.r > 200 && p.g > 200 && p.b > 100 && p.b < 190; }),
              60);
    // The target in yellow and the result in green run across the plot.
    EXPECT_GT(countWhere(req, 57, 311, 982, 608, [](auto p) { return p.r > 220 && p.g > 220 && p.b < 60; }), 300);
    EXPECT_GT(countWhere(req, 57, 311, 982, 608,
                         [](auto p) { return p.g > 200 && p.r > 100 && p.r < 160 && p.b > 100 && p.b < 160; }),
              300);
    // The low end below 35 Hz is shaded: darker than the plot beside it at the same height.
    const auto shaded = req.pixel(peqX(25.f), req.height() - 1 - peqY(17.f));
    const auto open = req.pixel(peqX(300.f), req.height() - 1 - peqY(17.f));
    EXPECT_LT(int(shaded.r) + shaded.g + shaded.b + 20, int(open.r) + open.g + open.b);

    const std::string mid = kOutputFolder + "/end-to-end-peq-mid.png";
    ASSERT_NO_FATAL_FAILURE(showFromHome("PEQMid", 17, mid));
    const fw::FrameImage out = fw::FrameImage::loadPng(mid);
    ASSERT_EQ(out.width(), 1024);
    // Band 2 (400 Hz, -3 dB): its yellow handle; band 1 (200 Hz low shelf, +2 dB), selected: red.
    EXPECT_GT(countWhere(out, peqX(400.f) - 16, peqY(-3.f) - 16, peqX(400.f) + 16, peqY(-3.f) + 16,
                         [](auto p) { return p.r > 200 && p.g > 200 && p.b > 100 && p.b < 190; }),
              60);
    EXPECT_GT(countWhere(out, peqX(200.f) - 20, peqY(2.f) - 20, peqX(200.f) + 20, peqY(2.f) + 20,
                         [](auto p) { return p.r > 200 && p.g < 110 && p.b < 110; }),
              100);
    // No measurement on an output: no target line.
    EXPECT_LT(countWhere(out, 57, 311, 982, 608, [](auto p) { return p.r > 220 && p.g > 220 && p.b < 60; }), 20);
}

TEST(EndToEnd, HomeOpensTheCompressorWithItsCurveShadingAndMeter) {
    const std::string shot = kOutputFolder + "/end-to-end-compressor.png";
    ASSERT_NO_FATAL_FAILURE(showFromHome("Compressor", 14, shot));
    const fw::FrameImage image = fw::FrameImage::loadPng(shot);
    ASSERT_EQ(image.width(), 1024);
    // The graph spans (20, 90) to (540, 610); its plot runs from -60 dB to 0 dB over x 65 to 510
    // and y 135 to 580. The demonstration compressor: T -24, R 4, G 3, K 6, input at -15 dB.
    auto pixel = [&](float x, float y) {
        return image.pixelFromBottom(int(65.f + 445.f * (x + 60.f) / 60.f), int(135.f + 445.f * (y + 60.f) / 60.f));
    };
    // Green under the curve below the knee.
    const auto signal = pixel(-40.f, -50.f);
    EXPECT_GT(int(signal.g), int(signal.r) + 40);
    EXPECT_GT(int(signal.g), int(signal.b) + 40);
    // Red-orange gain reduction above the knee, between the curve (-19 dB) and y = x + G (-13 dB).
    const auto reduction = pixel(-16.f, -16.f);
    EXPECT_GT(reduction.r, 120);
    EXPECT_GT(int(reduction.r), int(reduction.g) + 60);
    EXPECT_LT(reduction.b, 80);
    // Nothing shaded beyond the input level.
    const auto beyond = pixel(-8.f, -45.f);
    EXPECT_LT(int(beyond.g), int(signal.g) - 40);
    // One meter image lit beside the graph: green, yellow or red.
    const auto meter = image.pixelFromBottom(578, 350);
    EXPECT_GT(std::max({int(meter.r), int(meter.g)}), 150);
}

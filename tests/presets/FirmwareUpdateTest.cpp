// The firmware update's phases against real loopback peers: the standard library's HTTP server as
// the download store, the recording proxy, and the FTP server as the unit. Each test runs its
// phases to the end (waitForWorkers) and then drains the reports, as the scene's update does.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/model/resources/CCUserDefault.h"
#include "presets/FirmwareUpdate.h"
#include "shell/FirmwareUpdateListener.h"
#include "shell/ProxySettings.h"
#include "tests/peers/FtpPeer.h"
#include "tests/peers/HttpPeer.h"
#include "tests/presets/PresetTestSupport.h"
#include "transfer/TransferLimits.h"

namespace fs = std::filesystem;
using rz4test::Bytes;
using rz4test::HttpPeer;

namespace {

using Events = std::vector<std::string>;

/// Writes what it learns into a shared log, as "progress N", "available 0|1 URL" and "error".
class RecordingListener : public FirmwareUpdateListener {
public:
    explicit RecordingListener(Events& log, std::string prefix = "")
        : _log(log), _prefix(std::move(prefix)) {}
    void updateProgress(int percent) override { note("progress " + std::to_string(percent)); }
    void updateAvailable(bool available, std::string imageUrl) override {
        note("available " + std::to_string(available) + " " + imageUrl);
    }
    void networkError() override { note("error"); }

    std::vector<std::thread::id> threads;

private:
    void note(std::string const& event) {
        threads.push_back(std::this_thread::get_id());
        _log.push_back(_prefix + event);
    }
    Events& _log;
    std::string _prefix;
};

/// A list with the maker's firmware product and these (version, URL) revisions, in order.
std::string updateList(std::vector<std::pair<std::string, std::string>> const& revisions) {
    std::string xml =
        "<?xml version=\"1.0\"?>\n<xml><config><Maker Name=\"kov\"><Product Name=\"RZ4 Firmware\">\n";
    for (auto const& r : revisions) {
        xml += "<Revision Version=\"" + r.first + "\" ImageUrl=\"" + r.second + "\"/>\n";
    }
    return xml + "</Product></Maker></config></xml>\n";
}

Bytes text(std::string const& s) {
    return Bytes(s.begin(), s.end());
}

/// An image the check takes: a gzip stream's magic, then `size` - 2 pattern bytes.
Bytes imageBytes(size_t size, unsigned seed = 0) {
    Bytes bytes = rz4test::pattern(size, seed);
    if (bytes.size() >= 2) {
        bytes[0] = 0x1f;
        bytes[1] = 0x8b;
    }
    return bytes;
}

class FirmwareUpdateTest : public ::testing::Test, public FirmwareService::Navigator {
protected:
    void SetUp() override {
        rz4test::clearProxyVariables();
        // Settings and the writable folder live in this test's own folder.
        setenv("XDG_CONFIG_HOME", (_temp / "config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (_temp / "cache").c_str(), 1);
        fw::CCUserDefault::purgeSharedUserDefault();
        *ProxySettings::getInstance() = ProxySettings();
        fs::create_directories(_temp / "store");
        fs::create_directories(_temp / "unit");

        _update = std::make_unique<FirmwareUpdate>();
        _update->setUnitSource([this] { return FirmwareUpdate::Unit{_unitAddress, _unitVersion}; });
        _update->setRebootSender([this](std::string const& address) {
            std::lock_guard<std::mutex> lock(_rebootMutex);
            _reboots.push_back(address);
            _rebootThreads.push_back(std::this_thread::get_id());
        });
        _update->setRestartDelay(0);
        _update->addListener(&_listener);
    }
    void TearDown() override {
        _update.reset();
        *ProxySettings::getInstance() = ProxySettings();
        fw::CCUserDefault::purgeSharedUserDefault();
    }

    // --- Navigator: the scene's side of the end of an upload ---
    void requestScreen(int screenId) override { _events.push_back("screen " + std::to_string(screenId)); }
    void lockMenuBar(bool locked) override { _events.push_back(locked ? "lock" : "unlock"); }

    /// Runs one phase to its end and hands its reports over.
    void run(updatePhase phase) {
        _update->start(phase);
        _update->waitForWorkers();
        _update->deliverReports(*this);
    }

    /// Serves the store folder on 127.0.23.<n> and makes it the download store.
    void serveStore(int n) {
        _store = std::make_unique<HttpPeer>(
            HttpPeer::serveFolder("127.0.23." + std::to_string(n), _temp / "store"));
        _update->setStoreUrl(_store->url());
    }
    void putList(std::string const& xml, std::string const& container = "vexo-rz4-update") {
        rz4test::writeBytes(_temp / ("store/" + container + "/update.xml"), text(xml));
    }
    /// Puts an image into the store and a list whose newest revision names it.
    std::string putImage(Bytes const& image) {
        rz4test::writeBytes(_temp / "store/images/fw-2.0.tar", image);
        std::string url = _store->url() + "images/fw-2.0.tar";
        putList(updateList({{"1.0.0.0", _store->url() + "images/old.tar"}, {"2.0.0.0", url}}));
        return url;
    }
    /// Starts the unit's FTP server on 127.0.23.<n> and makes it the connected unit.
    void serveUnit(int n, std::vector<std::string> const& options = {}) {
        _unit = std::make_unique<rz4test::FtpPeer>("127.0.23." + std::to_string(n), _temp / "unit", options);
        _unitAddress = _unit->host();
        _update->setFtpPort(_unit->port());
    }

    std::vector<int> percents() const {
        std::vector<int> found;
        for (auto const& e : _events) {
            if (e.rfind("progress ", 0) == 0) found.push_back(std::stoi(e.substr(9)));
        }
        return found;
    }
    bool saw(std::string const& event) const {
        return std::find(_events.begin(), _events.end(), event) != _events.end();
    }
    std::vector<std::string> reboots() {
        std::lock_guard<std::mutex> lock(_rebootMutex);
        return _reboots;
    }

    rz4test::TempFolder _temp;
    Events _events;
    RecordingListener _listener{_events};
    std::unique_ptr<FirmwareUpdate> _update;
    std::unique_ptr<HttpPeer> _store;
    std::unique_ptr<rz4test::FtpPeer> _unit;
    std::string _unitAddress = "127.0.23.250";
    std::string _unitVersion = "1.0.0.0";
    std::mutex _rebootMutex;
    std::vector<std::string> _reboots;
    std::vector<std::thread::id> _rebootThreads;
};

// --- Check ---

TEST_F(FirmwareUpdateTest, ACheckReportsAnUpdateOnlyWhenTheListHoldsAVersionNewerThanTheUnits) {
    serveStore(1);
    std::string list = updateList({{"1.0.0.5", "http://s/a"}, {"1.4.2.0", "http://s/b"}});
    putList(list);
    struct Case {
        const char* unitVersion;
        updatePhase phase;
        const char* event;
    };
    // After a check that found one, each later check starts from an empty URL.
    const Case cases[] = {
        {"", PHASE_CHECK, "available 1 http://s/b"},
        {"1.5.0.0", PHASE_CHECK, "available 0 "},
        {"1.4.1.9", PHASE_CHECK_AT_CONNECT, "available 1 http://s/b"},
        {"1.4.2.0", PHASE_CHECK_AT_CONNECT, "available 0 "},
    };
    for (auto const& c : cases) {
        _unitVersion = c.unitVersion;
        _events.clear();
        run(c.phase);
        EXPECT_EQ(_events, Events{c.event}) << c.unitVersion;
        EXPECT_EQ(_update->getImageUrl(), std::string(c.event).substr(12)) << c.unitVersion;
        EXPECT_EQ(_update->getPhase(), c.phase);
    }
    EXPECT_EQ(_update->getXmlPath(), _temp / "cache/rz4control/update.xml");
    EXPECT_EQ(rz4test::readBytes(_update->getXmlPath()), text(list));
}

TEST_F(FirmwareUpdateTest, TestModeReadsTheListOfTheTestContainer) {
    serveStore(2);
    putList(updateList({{"1.0.0.0", "http://s/release"}}));
    putList(updateList({{"3.0.0.0", "http://s/test"}}), "vexo-rz4-update-test");
    _unitVersion = "2.0.0.0";
    run(PHASE_CHECK);
    ProxySettings::getInstance()->testMode = true;
    run(PHASE_CHECK);
    EXPECT_EQ(_events, (Events{"available 0 ", "available 1 http://s/test"}));
}

TEST_F(FirmwareUpdateTest, ACheckThatGetsNoReadableListReportsANetworkErrorSayingWhy) {
    serveStore(3);
    putList(updateList({{"9.0.0.0", "http://s/a"}}));
    run(PHASE_CHECK);
    ASSERT_EQ(_events, Events{"available 1 http://s/a"});

    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* says;
    };
    const std::string unreadable = FirmwareUpdate::kUnreadableListText;
    const std::string noConnection = "The check failed: no connection";
    // Each follows a good check, so a stale local list would read as an update.
    const Case cases[] = {
        {"not found", [&] { fs::remove(_temp / "store/vexo-rz4-update/update.xml"); },
         "The check failed: HTTP error 404"},
        {"empty answer", [&] { putList(""); }, unreadable.c_str()},
        {"not a list", [&] { putList("<html><body>Service unavailable</body></html>"); }, unreadable.c_str()},
        {"garbage",
         [&] { rz4test::writeBytes(_temp / "store/vexo-rz4-update/update.xml", rz4test::pattern(300)); },
         unreadable.c_str()},
        {"server stopped", [&] { _store->stop(); }, noConnection.c_str()},
        {"no store configured", [&] { _update->setStoreUrl(""); }, noConnection.c_str()},
    };
    for (auto const& c : cases) {
        c.arrange();
        _events.clear();
        run(PHASE_CHECK);
        EXPECT_EQ(_events, Events{"error"}) << c.name;
        EXPECT_EQ(_update->getErrorText(), c.says) << c.name;
        EXPECT_EQ(_update->getImageUrl(), "") << c.name;
    }
}

// --- Download ---

TEST_F(FirmwareUpdateTest, ADownloadStoresTheImageByteForByteWithPercentsRisingTo100) {
    serveStore(4);
    Bytes image = imageBytes(3 * 1024 * 1024 + 17);
    std::string url = putImage(image);
    run(PHASE_CHECK);
    ASSERT_EQ(_events, Events{"available 1 " + url});
    _events.clear();

    run(PHASE_DOWNLOAD);
    EXPECT_EQ(_update->getImagePath(), _temp / "cache/rz4control/updRz4Tar");
    EXPECT_TRUE(rz4test::readBytes(_update->getImagePath()) == image);
    std::vector<int> p = percents();
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.back(), 100);
    EXPECT_TRUE(std::is_sorted(p.begin(), p.end()) && std::adjacent_find(p.begin(), p.end()) == p.end())
        << "each report is a new, higher percent";
    EXPECT_EQ(p.size(), _events.size()) << "nothing but progress";
    EXPECT_EQ(_update->getImageUrl(), url) << "the URL stays until the upload";
}

TEST_F(FirmwareUpdateTest, ADownloadOfUnknownSizeReportsOnly100AtItsEnd) {
    serveStore(5);
    Bytes image = imageBytes(200000, 3);
    putImage(image);
    // The proxy drops the length, so the size is known only at the end.
    HttpPeer proxy = HttpPeer::proxy("127.0.23.6", _temp / "proxy.log", /*hideLength=*/true);
    ProxySettings::getInstance()->proxyEnable = true;
    ProxySettings::getInstance()->proxyIP = proxy.host();
    ProxySettings::getInstance()->proxyPort = std::to_string(proxy.port());
    run(PHASE_CHECK);
    _events.clear();
    run(PHASE_DOWNLOAD);
    EXPECT_EQ(_events, Events{"progress 100"});
    EXPECT_TRUE(rz4test::readBytes(_update->getImagePath()) == image);
    EXPECT_EQ(proxy.requests().size(), 2u);
}

TEST_F(FirmwareUpdateTest, ADownloadWithoutAnImageUrlTransfersAndReportsNothing) {
    serveStore(7);
    putList(updateList({{"1.0.0.0", "http://s/a"}}));
    run(PHASE_DOWNLOAD);
    _unitVersion = "1.0.0.0";
    run(PHASE_CHECK);  // no update: the URL stays empty
    _events.clear();
    run(PHASE_DOWNLOAD);
    EXPECT_TRUE(_events.empty());
    EXPECT_FALSE(fs::exists(_update->getImagePath()));
}

TEST_F(FirmwareUpdateTest, AFailedDownloadReportsANetworkErrorAndLeavesNoImage) {
    serveStore(8);
    std::string url = putImage(imageBytes(1000));
    run(PHASE_CHECK);
    ASSERT_EQ(_update->getImageUrl(), url);
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"not found", [&] { fs::remove(_temp / "store/images/fw-2.0.tar"); }},
        {"server stopped", [&] { _store->stop(); }},
    };
    for (auto const& c : cases) {
        c.arrange();
        rz4test::writeBytes(_update->getImagePath(), text("an earlier image"));
        _events.clear();
        run(PHASE_DOWNLOAD);
        EXPECT_EQ(_events, Events{"error"}) << c.name;
        EXPECT_EQ(_update->getErrorText().rfind(FirmwareUpdate::kImageText, 0), 0u)
            << c.name << ": " << _update->getErrorText();
        EXPECT_FALSE(fs::exists(_update->getImagePath())) << c.name;
    }
}

TEST_F(FirmwareUpdateTest, ADownloadStartedRightAfterACheckWaitsForTheCheckAndItsUrl) {
    serveStore(9);
    Bytes image = imageBytes(500000, 9);
    std::string url = putImage(image);
    _update->start(PHASE_CHECK);
    _update->start(PHASE_DOWNLOAD);
    _update->waitForWorkers();
    _update->deliverReports(*this);
    ASSERT_FALSE(_events.empty());
    EXPECT_EQ(_events.front(), "available 1 " + url);
    EXPECT_EQ(_events.back(), "progress 100");
    EXPECT_TRUE(rz4test::readBytes(_update->getImagePath()) == image);
}

// --- Proxy ---

TEST_F(FirmwareUpdateTest, TheListRequestGoesThroughTheProxyWithBasicCredentialsOnlyWhenAsked) {
    serveStore(10);
    putList(updateList({{"2.0.0.0", "http://s/a"}}));
    HttpPeer proxy = HttpPeer::proxy("127.0.23.11", _temp / "proxy.log");
    std::string request = "GET " + _store->url() + "vexo-rz4-update/update.xml HTTP/1.1\t";
    ProxySettings& settings = *ProxySettings::getInstance();
    struct Case {
        const char* name;
        bool enable;
        bool authenticate;
        std::vector<std::string> requests;
    };
    const Case cases[] = {
        {"proxy", true, false, {request}},
        {"proxy with credentials", true, true, {request, request + "Basic ZncgdXNlcjpzM2NyZXQ6eA=="}},
        {"credentials without proxy", false, true, {request, request + "Basic ZncgdXNlcjpzM2NyZXQ6eA=="}},
    };
    for (auto const& c : cases) {
        settings.proxyEnable = c.enable;
        settings.proxyIP = proxy.host();
        settings.proxyPort = std::to_string(proxy.port()) + "x";  // read as its leading number
        settings.proxyAuthentication = c.authenticate;
        settings.proxyUser = "fw user";
        settings.proxyPassword = "s3cret:x";
        _events.clear();
        run(PHASE_CHECK);
        EXPECT_EQ(_events, Events{"available 1 http://s/a"}) << c.name;
        EXPECT_EQ(proxy.requests(), c.requests) << c.name;
    }
}

// --- Upload ---

TEST_F(FirmwareUpdateTest, AnUploadSendsTheImageRebootsTheUnitAndReturnsToTheStartScreenLast) {
    serveStore(12);
    putImage(imageBytes(10));
    run(PHASE_CHECK);
    ASSERT_FALSE(_update->getImageUrl().empty());
    serveUnit(13);
    Bytes image = imageBytes(700000, 5);
    rz4test::writeBytes(_update->getImagePath(), image);
    _events.clear();

    std::string unit = _unitAddress;
    _update->start(PHASE_UPLOAD);
    _unitAddress = "127.0.23.99";  // the upload keeps the unit it was started for
    _update->waitForWorkers();
    EXPECT_TRUE(_events.empty()) << "nothing reaches the listeners or the scene before the drain";
    _update->deliverReports(*this);

    EXPECT_TRUE(rz4test::readBytes(_temp / "unit/updRZ4Tar") == image);
    auto commands = _unit->commands();
    for (const char* command : {"USER rz4ftp", "PASS wokrunel@907", "STOR updRZ4Tar"}) {
        EXPECT_NE(std::find(commands.begin(), commands.end(), command), commands.end()) << command;
    }
    ASSERT_GE(_events.size(), 3u);
    EXPECT_EQ((Events(_events.end() - 3, _events.end())), (Events{"progress 100", "screen 1", "unlock"}));
    std::vector<int> p = percents();
    EXPECT_TRUE(std::is_sorted(p.begin(), p.end()));
    EXPECT_FALSE(saw("error"));
    EXPECT_EQ(_update->getImageUrl(), "") << "the check button shows again";
    EXPECT_EQ(reboots(), std::vector<std::string>{unit});
    EXPECT_FALSE(fs::exists(_update->getImagePath())) << "the unit has the image; no copy is kept";
    ASSERT_EQ(_rebootThreads.size(), 1u);
    EXPECT_NE(_rebootThreads[0], std::this_thread::get_id()) << "the reboot is sent by the worker";
}

TEST_F(FirmwareUpdateTest, AFailedUploadSaysWhyAndNeitherRebootsTheUnitNorLeavesTheScreen) {
    struct Case {
        const char* name;
        std::vector<std::string> serverOptions;
        bool image;
        const char* says;
    };
    const Case cases[] = {
        {"no local image", {}, false, FirmwareUpdate::kImageText},
        {"login refused", {"--password", "another"}, true, FirmwareUpdate::kUnitRefusedText},
        {"file refused", {"--fail-stor", "1"}, true, FirmwareUpdate::kUnitRefusedText},
    };
    int n = 14;
    for (auto const& c : cases) {
        serveUnit(n++, c.serverOptions);
        fs::remove(_update->getImagePath());
        if (c.image) rz4test::writeBytes(_update->getImagePath(), imageBytes(5000));
        _events.clear();
        run(PHASE_UPLOAD);
        EXPECT_EQ(_events, Events{"error"}) << c.name;
        EXPECT_EQ(_update->getErrorText(), c.says) << c.name;
        EXPECT_FALSE(fs::exists(_temp / "unit/updRZ4Tar")) << c.name;
    }
    EXPECT_TRUE(reboots().empty());
}

// --- Image check and limits ---

/// A 512-byte tar header for `name`, its checksum right unless `spoil`.
Bytes tarHeader(std::string const& name, bool spoil = false) {
    Bytes header(512, 0);
    std::copy(name.begin(), name.end(), header.begin());
    std::string const mode = "0000644", size = "00000000000", magic = "ustar";
    std::copy(mode.begin(), mode.end(), header.begin() + 100);
    std::copy(size.begin(), size.end(), header.begin() + 124);
    std::copy(magic.begin(), magic.end(), header.begin() + 257);
    std::fill(header.begin() + 148, header.begin() + 156, ' ');
    unsigned sum = 0;
    for (unsigned char c : header) sum += c;
    char field[8];
    std::snprintf(field, sizeof field, "%06o", sum + (spoil ? 1 : 0));
    std::copy(field, field + 7, header.begin() + 148);
    return header;
}

TEST_F(FirmwareUpdateTest, AnImageIsTakenOnlyWhenItIsANonEmptyArchiveWithinTheCap) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* problem;  ///< empty: taken
    };
    Bytes tar = tarHeader("rootfs/");
    tar.resize(2048, 0);
    Bytes big = imageBytes(4097);
    const Case cases[] = {
        {"empty", {}, "the file is empty"},
        {"html page", text("<html><body>Moved to the new store</body></html>\n\n\n\n\n\n\n\n"),
         "it is neither a tar archive nor a compressed one"},
        {"tar", tar, ""},
        {"tar with a wrong checksum", tarHeader("rootfs/", true), "it is neither a tar archive nor a compressed one"},
        {"short tar", Bytes(tar.begin(), tar.begin() + 300), "it is neither a tar archive nor a compressed one"},
        {"gzip", imageBytes(10), ""},
        {"bzip2", text("BZh91AY&SY"), ""},
        {"xz", Bytes{0xfd, '7', 'z', 'X', 'Z', 0x00, 0x00, 0x04}, ""},
        {"past the cap", big, "the file is larger than 4096 bytes"},
    };
    for (auto const& c : cases) {
        std::string file = _temp / "image";
        rz4test::writeBytes(file, c.bytes);
        EXPECT_EQ(FirmwareUpdate::imageProblem(file, 4096), c.problem) << c.name;
    }
    EXPECT_EQ(FirmwareUpdate::imageProblem(_temp / "missing", 4096).rfind("cannot read ", 0), 0u);
}

TEST_F(FirmwareUpdateTest, ARefusedImageIsNeitherKeptNorSentAndTheUnitIsNotRebooted) {
    serveStore(20);
    serveUnit(21);
    for (Bytes const& served : {Bytes(), text("<html><body>Service unavailable, try later</body></html>")}) {
        std::string url = putImage(served);
        run(PHASE_CHECK);
        ASSERT_EQ(_update->getImageUrl(), url);
        _events.clear();
        run(PHASE_DOWNLOAD);
        ASSERT_FALSE(_events.empty());
        EXPECT_EQ(_events.back(), "error") << served.size();
        EXPECT_EQ(_update->getErrorText().rfind(FirmwareUpdate::kInvalidImageText, 0), 0u) << _update->getErrorText();
        EXPECT_FALSE(fs::exists(_update->getImagePath()));

        // An image put there some other way is checked again before it is sent.
        rz4test::writeBytes(_update->getImagePath(), served);
        _events.clear();
        run(PHASE_UPLOAD);
        EXPECT_EQ(_events, Events{"error"});
        EXPECT_EQ(_update->getErrorText().rfind(FirmwareUpdate::kInvalidImageText, 0), 0u) << _update->getErrorText();
    }
    auto commands = _unit->commands();
    EXPECT_TRUE(std::none_of(commands.begin(), commands.end(), [](std::string const& c) { return c.rfind("STOR", 0) == 0; }));
    EXPECT_TRUE(reboots().empty());
}

TEST_F(FirmwareUpdateTest, AListOrImagePastItsCapFailsAndLeavesNoFile) {
    serveStore(22);
    // The list's own cap, 1 MiB: one byte more.
    std::string padding(1024 * 1024 + 1 - updateList({}).size(), ' ');
    putList(updateList({}) + padding);
    run(PHASE_CHECK);
    EXPECT_EQ(_events, Events{"error"});
    EXPECT_EQ(_update->getErrorText(), "The check failed: the answer is larger than 1048576 bytes");
    EXPECT_FALSE(fs::exists(_update->getXmlPath()));

    // The image's cap, shrunk as the executable's tests shrink it.
    TransferLimits small;
    small.maxBytes = 100000;
    TransferLimits::setOverride(small);
    putImage(imageBytes(100001));
    run(PHASE_CHECK);
    _events.clear();
    run(PHASE_DOWNLOAD);
    TransferLimits::setOverride(TransferLimits());
    EXPECT_EQ(_events, Events{"error"});
    EXPECT_EQ(_update->getErrorText(), std::string(FirmwareUpdate::kImageText) + ": the answer is larger than 100000 bytes");
    EXPECT_FALSE(fs::exists(_update->getImagePath()));
    for (auto const& entry : fs::directory_iterator(fs::path(_update->getImagePath()).parent_path())) {
        EXPECT_NE(entry.path().filename().string()[0], '.') << "a temporary file is left: " << entry.path();
    }
}

// --- Stalled peers ---

TEST_F(FirmwareUpdateTest, APeerThatStopsAnsweringEndsThePhaseWithANetworkError) {
    _update->setTimeouts(5, 1);
    // A listener that accepts and never answers, as the store.
    rz4test::FtpPeer silent("127.0.23.16", _temp / "silent", {"--silent"});
    _update->setStoreUrl("http://" + silent.host() + ":" + std::to_string(silent.port()) + "/");
    run(PHASE_CHECK);
    EXPECT_EQ(_events, Events{"error"});

    // A unit whose FTP server falls silent when the image is sent.
    serveUnit(17, {"--stall", "STOR"});
    rz4test::writeBytes(_update->getImagePath(), imageBytes(5000));
    _events.clear();
    run(PHASE_UPLOAD);
    EXPECT_EQ(_events, Events{"error"});
    EXPECT_TRUE(reboots().empty());
}

// --- Listeners and reports ---

TEST_F(FirmwareUpdateTest, ReportsReachTheListenersOnlyOnTheDrainingThread) {
    serveStore(18);
    putList(updateList({{"2.0.0.0", "http://s/a"}}));
    _update->start(PHASE_CHECK);
    _update->waitForWorkers();
    EXPECT_TRUE(_events.empty());
    std::thread::id drainer;
    std::thread([&] {
        drainer = std::this_thread::get_id();
        _update->deliverReports(*this);
    }).join();
    EXPECT_EQ(_events, Events{"available 1 http://s/a"});
    EXPECT_EQ(_listener.threads, std::vector<std::thread::id>{drainer});
    _update->deliverReports(*this);
    EXPECT_EQ(_events.size(), 1u) << "each report is delivered once";
}

TEST_F(FirmwareUpdateTest, ListenersAreCalledOnceEachInOrderAndNeverAfterTheirRemoval) {
    serveStore(19);
    putList(updateList({{"2.0.0.0", "http://s/a"}}));

    struct Throwing : FirmwareUpdateListener {
        void updateProgress(int) override {}
        void updateAvailable(bool, std::string) override { throw std::runtime_error("listener fault"); }
        void networkError() override {}
    } throwing;
    RecordingListener second(_events, "second ");
    RecordingListener removed(_events, "removed ");
    // Removes `removed` from within its first report, before that listener's turn.
    struct Remover : FirmwareUpdateListener {
        Remover(FirmwareUpdate& u, FirmwareUpdateListener& l) : update(u), victim(l) {}
        void updateProgress(int) override {}
        void updateAvailable(bool, std::string) override { update.removeListener(&victim); }
        void networkError() override {}
        FirmwareUpdate& update;
        FirmwareUpdateListener& victim;
    } remover(*_update, removed);

    _update->addListener(&_listener);  // a second time: still called once
    _update->addListener(&throwing);
    _update->addListener(&second);
    _update->addListener(&remover);
    _update->addListener(&removed);
    run(PHASE_CHECK);
    EXPECT_EQ(_events, (Events{"available 1 http://s/a", "second available 1 http://s/a"}));

    _update->removeListener(&_listener);
    _update->removeListener(&throwing);
    _events.clear();
    run(PHASE_CHECK);
    EXPECT_EQ(_events, Events{"second available 1 http://s/a"});
}

TEST_F(FirmwareUpdateTest, AnOfferOfTheCheckAtConnectWaitsForTheFirstListenerAndComesOnce) {
    serveStore(21);
    putList(updateList({{"2.0.0.0", "http://s/a"}}));
    _update->removeListener(&_listener);
    struct Case {
        const char* name;
        updatePhase phase;
        const char* unitVersion;
        Events later;  // what a listener that comes afterwards learns
    };
    const Case cases[] = {
        {"offer at connect", PHASE_CHECK_AT_CONNECT, "1.0.0.0", {"available 1 http://s/a"}},
        {"nothing newer at connect", PHASE_CHECK_AT_CONNECT, "2.0.0.0", {}},
        {"the user's own check", PHASE_CHECK, "1.0.0.0", {}},
    };
    for (auto const& c : cases) {
        _unitVersion = c.unitVersion;
        _events.clear();
        run(c.phase);
        _update->deliverReports(*this);
        EXPECT_TRUE(_events.empty()) << c.name;
        _update->addListener(&_listener);
        _update->deliverReports(*this);
        _update->deliverReports(*this);
        EXPECT_EQ(_events, c.later) << c.name;
        _update->removeListener(&_listener);
    }

    // A newer check replaces an offer nobody saw.
    _unitVersion = "1.0.0.0";
    run(PHASE_CHECK_AT_CONNECT);
    _unitVersion = "2.0.0.0";
    run(PHASE_CHECK_AT_CONNECT);
    _events.clear();
    _update->addListener(&_listener);
    _update->deliverReports(*this);
    EXPECT_TRUE(_events.empty());
}

TEST_F(FirmwareUpdateTest, AnUnknownPhaseIsRecordedAndStartsNothing) {
    serveStore(20);
    putList(updateList({{"2.0.0.0", "http://s/a"}}));
    run(PHASE_CHECK);
    _events.clear();
    fs::remove(_update->getXmlPath());
    for (int phase : {7, 0, -1}) {
        run(static_cast<updatePhase>(phase));
        EXPECT_EQ(_update->getPhase(), phase);
    }
    EXPECT_TRUE(_events.empty());
    EXPECT_EQ(_update->getImageUrl(), "http://s/a") << "only a check clears the URL";
    EXPECT_FALSE(fs::exists(_update->getXmlPath()));
    EXPECT_FALSE(fs::exists(_update->getImagePath()));
    EXPECT_TRUE(reboots().empty());
}

}  // namespace

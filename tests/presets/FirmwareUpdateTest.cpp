// The firmware update's phases against real loopback peers: the standard library's HTTP server as
// the download store, the recording proxy, and the FTP server as the unit. Each test runs its
// phases to the end (waitForWorkers) and then drains the reports, as the scene's update does.
#include <archive.h>
#include <archive_entry.h>
#include <arpa/inet.h>
#include <curl/curl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/io/TemporaryFiles.h"
#include "framework/model/resources/CCUserDefault.h"
#include "presets/FirmwareImageCheck.h"
#include "presets/FirmwareReadBack.h"
#include "presets/FirmwareUpdate.h"
#include "shell/FirmwareUpdateListener.h"
#include "shell/ProxySettings.h"
#include "tests/peers/FtpPeer.h"
#include "tests/peers/HttpPeer.h"
#include "tests/presets/ImageMaking.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/support/ClosedPort.h"
#include "transfer/TransferLimits.h"

namespace fs = std::filesystem;
using rz4test::Bytes;
using rz4test::HttpPeer;
using rz4test::noise;
using rz4test::tarOf;

namespace {

/// The next this many handles the transfer library is asked for are refused (a library that
/// cannot make one).
std::atomic<int> handlesToRefuse{0};

}  // namespace

// Stands in for the library's own, which it calls unless a handle is to be refused.
extern "C" CURL* curl_easy_init() {
    using Init = CURL* (*)();
    static const Init library = reinterpret_cast<Init>(::dlsym(RTLD_NEXT, "curl_easy_init"));
    for (int left = handlesToRefuse.load(); left > 0;) {
        if (handlesToRefuse.compare_exchange_weak(left, left - 1)) return nullptr;
    }
    return library();
}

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

/// An image the check takes: a gzipped tar of one member of about `size` bytes of noise.
Bytes imageBytes(size_t size, unsigned seed = 0) {
    return tarOf({{"rootfs.img", noise(size, seed)}});
}

class FirmwareUpdateTest : public ::testing::Test, public FirmwareService::Navigator {
protected:
    void SetUp() override {
        rz4test::clearProxyVariables();
        // Settings and the writable folder live in this test's own folder.
        setenv("XDG_CONFIG_HOME", (_temp / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (_temp / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (_temp / "cache").c_str(), 1);
        fw::CCUserDefault::purgeSharedUserDefault();
        *ProxySettings::getInstance() = ProxySettings();
        fs::create_directories(_temp / "store");
        fs::create_directories(_temp / "unit");

        _update = std::make_unique<FirmwareUpdate>();
        _update->setUnitSource([this] { return FirmwareUpdate::Unit{_unitAddress, _unitVersion}; });
        _update->setRebootSender(rebootSender());
        _update->setRestartDelay(0);
        _update->addListener(&_listener);
    }
    void TearDown() override {
        _update.reset();
        TransferLimits::setOverride(TransferLimits());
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
    /// Records each reboot with what the unit had been sent and held as its image at that moment.
    FirmwareUpdate::RebootSender rebootSender() {
        return [this](std::string const& address) {
            std::lock_guard<std::mutex> lock(_rebootMutex);
            _reboots.push_back(address);
            _rebootThreads.push_back(std::this_thread::get_id());
            if (_unit) _commandsAtReboot = _unit->commands();
            _imagesAtReboot.push_back(fs::exists(_temp / "unit/updRZ4Tar")
                                          ? rz4test::readBytes(_temp / "unit/updRZ4Tar")
                                          : Bytes());
        };
    }
    /// Drains the reports until `done` holds, at most a generous minute.
    template <class Done>
    bool waitFor(Done done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (_update->deliverReports(*this); !done(); _update->deliverReports(*this)) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    /// The unit's file commands, a temporary name written as "<temporary>".
    std::vector<std::string> fileCommands() const {
        std::vector<std::string> out;
        for (std::string line : _unit->commands()) {
            std::string verb = line.substr(0, 4);
            if (verb != "STOR" && verb != "RNFR" && verb != "RNTO" && verb != "DELE" && verb != "SIZE" &&
                verb != "RETR")
                continue;
            size_t at = line.find(".rz4-upload-");
            if (at != std::string::npos) line.replace(at, 28, "<temporary>");
            out.push_back(line);
        }
        return out;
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
    std::vector<std::string> _commandsAtReboot;
    std::vector<Bytes> _imagesAtReboot;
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
        // The settings' proxy, where nothing listens: named with its fault, not as the store's.
        {"proxy unreachable",
         [&] {
             ProxySettings::getInstance()->proxyEnable = true;
             ProxySettings::getInstance()->proxyIP = "127.0.23.9";
             ProxySettings::getInstance()->proxyPort = "9";
         },
         "The check failed: the proxy 127.0.23.9:9 could not be reached"},
        {"server stopped",
         [&] {
             ProxySettings::getInstance()->proxyEnable = false;
             _store->stop();
         },
         noConnection.c_str()},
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

// The screen that started it waits for its end: a download with nothing to fetch says so.
TEST_F(FirmwareUpdateTest, ADownloadWithoutAnImageUrlTransfersNothingAndReportsAnError) {
    serveStore(7);
    putList(updateList({{"1.0.0.0", "http://s/a"}}));
    run(PHASE_DOWNLOAD);
    EXPECT_EQ(_events, Events{"error"});
    EXPECT_EQ(_update->getErrorText(), FirmwareUpdate::kNoImageUrlText);
    _unitVersion = "1.0.0.0";
    run(PHASE_CHECK);  // no update: the URL stays empty
    _events.clear();
    run(PHASE_DOWNLOAD);
    EXPECT_EQ(_events, Events{"error"});
    EXPECT_FALSE(fs::exists(_update->getImagePath()));
    EXPECT_EQ(_store->requests().size(), 0u) << "only the list was asked for";
}

TEST_F(FirmwareUpdateTest, OnlyAWholeAnswerWithStatus200IsTakenAsTheImage) {
    fs::create_directories(_temp / "hostile/images");
    const Bytes image = imageBytes(300000, 11);
    rz4test::writeBytes(_temp / "hostile/images/fw.tar", image);
    struct Case {
        const char* mode;
        const char* says;
    };
    const Case cases[] = {
        {"partial", "The firmware did not download: the store answered with status 206 instead of the file"},
        {"choices", "The firmware did not download: HTTP error 300"},
        {"cut", "The firmware image is not valid: it is damaged: "},
    };
    int n = 30;
    for (auto const& c : cases) {
        HttpPeer store = HttpPeer::hostileStore("127.0.23." + std::to_string(n++), _temp / "hostile",
                                                {std::string("/images/fw.tar=") + c.mode});
        _update->setStoreUrl(store.url());
        rz4test::writeBytes(_temp / "hostile/vexo-rz4-update/update.xml",
                            text(updateList({{"2.0.0.0", store.url() + "images/fw.tar"}})));
        run(PHASE_CHECK);
        _events.clear();
        run(PHASE_DOWNLOAD);
        ASSERT_FALSE(_events.empty()) << c.mode;
        EXPECT_EQ(_events.back(), "error") << c.mode;
        EXPECT_EQ(std::count(_events.begin(), _events.end(), "progress 100"), 0) << c.mode;
        EXPECT_EQ(_update->getErrorText().rfind(c.says, 0), 0u) << c.mode << ": " << _update->getErrorText();
        EXPECT_FALSE(fs::exists(_update->getImagePath())) << c.mode;
    }
}

TEST_F(FirmwareUpdateTest, ACancelledDownloadEndsAtOnceReportsNothingMoreAndTheNextOneRuns) {
    fs::create_directories(_temp / "hostile/images");
    rz4test::writeBytes(_temp / "hostile/images/fw.tar", imageBytes(5000));
    HttpPeer dripping = HttpPeer::hostileStore("127.0.23.40", _temp / "hostile", {"/images/fw.tar=drip"});
    _update->setStoreUrl(dripping.url());
    rz4test::writeBytes(_temp / "hostile/vexo-rz4-update/update.xml",
                        text(updateList({{"2.0.0.0", dripping.url() + "images/fw.tar"}})));
    run(PHASE_CHECK);
    _events.clear();
    _update->start(PHASE_DOWNLOAD);
    // Hang guard only: the store has been asked for the image and drips it.
    for (int i = 0; i < 3000 && dripping.requests().size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(dripping.requests().size(), 2u);
    _update->cancel();
    _update->waitForWorkers();
    _update->deliverReports(*this);
    EXPECT_TRUE(_events.empty()) << ::testing::PrintToString(_events);
    EXPECT_FALSE(fs::exists(_update->getImagePath()));

    // What starts after the cancel is not cancelled.
    serveStore(41);
    std::string url = putImage(imageBytes(20000, 12));
    run(PHASE_CHECK);
    run(PHASE_DOWNLOAD);
    ASSERT_FALSE(_events.empty());
    EXPECT_EQ(_events.front(), "available 1 " + url);
    EXPECT_EQ(_events.back(), "progress 100");
    EXPECT_FALSE(saw("error"));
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

// A checked image stays in the cache until the unit has it: a download that fails or is refused
// (the store sends half a megabyte of noise for a newer revision) never takes it away, and the next
// try of its own revision takes it again, checked once more, instead of fetching it. An image that
// changed in the cache since it was checked is fetched again.
TEST_F(FirmwareUpdateTest, AGoodImageInTheCacheOutlivesAFailedDownloadAndIsNotFetchedTwice) {
    _store = std::make_unique<HttpPeer>(HttpPeer::hostileStore("127.0.23.150", _temp / "store", {}));
    _update->setStoreUrl(_store->url());
    const Bytes good = imageBytes(300000, 32);
    rz4test::writeBytes(_temp / "store/images/fw-a.tar", good);
    rz4test::writeBytes(_temp / "store/images/fw-b.tar", noise(500000, 33));
    auto offer = [this](const char* image) {
        putList(updateList({{"2.0.0.0", _store->url() + "images/" + image}}));
        run(PHASE_CHECK);
        _events.clear();
        run(PHASE_DOWNLOAD);
    };
    auto fetches = [this](const char* image) {
        auto lines = _store->requests();
        return std::count_if(lines.begin(), lines.end(),
                             [image](std::string const& l) { return l.find(image) != std::string::npos; });
    };
    offer("fw-a.tar");
    ASSERT_TRUE(saw("progress 100")) << _update->getErrorText();
    ASSERT_EQ(fetches("fw-a.tar"), 1);

    struct Case {
        const char* name;
        const char* image;
        std::string says;
    };
    const Case cases[] = {
        {"noise in place of the image", "fw-b.tar", FirmwareUpdate::kInvalidImageText},
        {"no such image", "fw-c.tar", std::string(FirmwareUpdate::kImageText) + ": HTTP error 404"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        offer(c.image);
        ASSERT_FALSE(_events.empty());
        EXPECT_EQ(_events.back(), "error");
        EXPECT_EQ(_update->getErrorText().rfind(c.says, 0), 0u) << _update->getErrorText();
        EXPECT_TRUE(rz4test::readBytes(_update->getImagePath()) == good) << "the good image stays";
    }

    offer("fw-a.tar");
    EXPECT_EQ(_events, Events{"progress 100"}) << _update->getErrorText();
    EXPECT_EQ(fetches("fw-a.tar"), 1) << "taken from the cache";

    // Another program rewrote the cached image: it is no longer the one checked.
    rz4test::writeBytes(_update->getImagePath(), imageBytes(300000, 34));
    offer("fw-a.tar");
    EXPECT_TRUE(saw("progress 100")) << _update->getErrorText();
    EXPECT_EQ(fetches("fw-a.tar"), 2);
    EXPECT_TRUE(rz4test::readBytes(_update->getImagePath()) == good);

    // One byte flipped inside a member, the size and modification time kept: a tar's check does
    // not read its members, the record's digest does. So does a record of an earlier form, which
    // keeps no digest: neither image is taken.
    const fs::path cached = _update->getImagePath();
    const fs::path record = _update->getImagePath() + ".source";
    auto flipOneByte = [&] {
        const auto time = fs::last_write_time(cached);
        std::FILE* file = std::fopen(cached.c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fseek(file, 150000, SEEK_SET), 0);
        const int byte = std::fgetc(file);
        ASSERT_EQ(std::fseek(file, 150000, SEEK_SET), 0);
        std::fputc(byte ^ 0x01, file);
        std::fclose(file);
        fs::last_write_time(cached, time);
    };
    auto dropTheDigest = [&] {
        std::ifstream in(record, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        ASSERT_GT(text.size(), 2u);
        text.erase(text.rfind('\n', text.size() - 2) + 1);
        std::ofstream(record, std::ios::binary | std::ios::trunc) << text;
    };
    struct Tampering {
        const char* name;
        std::function<void()> tamper;
    };
    const Tampering tamperings[] = {{"one byte flipped", flipOneByte},
                                    {"a record without a digest", dropTheDigest}};
    int fetched = 2;
    for (Tampering const& t : tamperings) {
        SCOPED_TRACE(t.name);
        t.tamper();
        offer("fw-a.tar");
        EXPECT_TRUE(saw("progress 100")) << _update->getErrorText();
        EXPECT_EQ(fetches("fw-a.tar"), ++fetched) << "fetched again";
        EXPECT_TRUE(rz4test::readBytes(cached) == good);
    }

    // The image the upload sends is the one taken from the cache: after a flipped byte, the one
    // fetched again.
    serveUnit(151);
    flipOneByte();
    offer("fw-a.tar");
    run(PHASE_UPLOAD);
    EXPECT_FALSE(saw("error")) << _update->getErrorText();
    EXPECT_TRUE(rz4test::readBytes(_temp / "unit/updRZ4Tar") == good);
    EXPECT_EQ(fetches("fw-a.tar"), fetched + 1);
    EXPECT_FALSE(fs::exists(_update->getImagePath())) << "the unit has it: the cache is emptied";
    EXPECT_FALSE(fs::exists(_update->getImagePath() + ".source"));
}

// The unit's copy read back is not the image sent (the reading came short once): the unit is not
// rebooted, but the local image stays, so the next try sends it again without fetching it.
TEST_F(FirmwareUpdateTest, ARefusedReadingBackKeepsTheLocalImageForTheNextTry) {
    _store = std::make_unique<HttpPeer>(HttpPeer::hostileStore("127.0.23.152", _temp / "store", {}));
    _update->setStoreUrl(_store->url());
    const Bytes image = imageBytes(200000, 35);
    putImage(image);
    serveUnit(153, {"--cut-retr-once", "30000"});
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        _events.clear();
        run(PHASE_CHECK);
        run(PHASE_DOWNLOAD);
        ASSERT_TRUE(saw("progress 100")) << _update->getErrorText();
        _events.clear();
        run(PHASE_UPLOAD);
        if (attempt == 1) {
            EXPECT_EQ(_update->getErrorText().rfind(
                          std::string(FirmwareUpdate::kNotConfirmedText) + FirmwareUpdate::kShortCopyText, 0),
                      0u)
                << _update->getErrorText();
            EXPECT_TRUE(rz4test::readBytes(_update->getImagePath()) == image) << "the local image stays";
        }
    }
    auto lines = _store->requests();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](std::string const& l) { return l.find("fw-2.0.tar") != std::string::npos; }),
              1)
        << "fetched once";
    EXPECT_FALSE(saw("error")) << _update->getErrorText();
    ASSERT_EQ(reboots().size(), 1u);
    EXPECT_TRUE(_imagesAtReboot.back() == image);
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
    for (const char* command : {"USER rz4ftp", "PASS wokrunel@907"}) {
        EXPECT_NE(std::find(commands.begin(), commands.end(), command), commands.end()) << command;
    }
    // Asked whether the unit renames, sent under a name of its own, renamed when its size shows it
    // whole, read back, and its size confirmed again before the reboot.
    EXPECT_EQ(fileCommands(), (std::vector<std::string>{
                                  "RNFR <temporary>", "STOR <temporary>", "SIZE <temporary>",
                                  "RNFR <temporary>", "RNTO updRZ4Tar", "RETR updRZ4Tar", "SIZE updRZ4Tar"}));
    EXPECT_NE(std::find(_commandsAtReboot.begin(), _commandsAtReboot.end(), "SIZE updRZ4Tar"),
              _commandsAtReboot.end())
        << "the size was confirmed before the reboot";
    ASSERT_GE(_events.size(), 3u);
    EXPECT_EQ((Events(_events.end() - 3, _events.end())), (Events{"progress 100", "screen 1", "unlock"}));
    // The meter shows the sending, then from 0 again the reading back, each rising; 100 once, at
    // the end.
    std::vector<int> p = percents();
    auto readBack = std::find(p.begin(), p.end(), 0);
    ASSERT_NE(readBack, p.end()) << "the meter starts again for the reading back";
    EXPECT_TRUE(std::is_sorted(p.begin(), readBack));
    EXPECT_TRUE(std::is_sorted(readBack, p.end()));
    EXPECT_EQ(std::count(p.begin(), p.end(), 100), 1) << "100 comes only with the unit's answer";
    EXPECT_EQ(_update->getStepText(), FirmwareUpdate::kCheckingUnitCopyText);
    EXPECT_FALSE(fs::exists(_update->getImagePath() + ".unit")) << "the copy read back is not kept";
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
    const std::string refused = std::string(FirmwareUpdate::kUnitRefusedText) + ": ";
    const std::string denied = refused + "550 Permission denied.";
    const std::string login = refused + "530 Authentication failed.";
    const std::string busy = refused + "451 Injected failure.";
    const Case cases[] = {
        {"no local image", {}, false, FirmwareUpdate::kImageText},
        {"login refused", {"--password", "another"}, true, login.c_str()},
        {"file refused", {"--fail-stor", "1"}, true, busy.c_str()},
        {"file refused for good",
         {"--refuse-command", "STOR", "--refusal", "Permission denied."},
         true,
         denied.c_str()},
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

// Only the unit's own "no" is a refusal: a unit that cannot be reached or falls silent is reported
// for what happened, and the unit is left alone either way.
TEST_F(FirmwareUpdateTest, AnUploadThatNeverGetsTheUnitsAnswerSaysWhatHappenedNotThatItWasRefused) {
    TransferLimits shortWaits;
    shortWaits.stallSeconds = 1;
    TransferLimits::setOverride(shortWaits);
    rz4test::writeBytes(_update->getImagePath(), imageBytes(5000));
    _unitAddress = "127.0.23.60";
    const unsigned int closed = rz4test::closedPort(_unitAddress);
    _update->setFtpPort(closed);
    run(PHASE_UPLOAD);
    EXPECT_EQ(_events, Events{"error"});
    EXPECT_EQ(_update->getErrorText(), std::string(FirmwareUpdate::kUploadFailedText) +
                                           "the unit's file server " + _unitAddress + ":" +
                                           std::to_string(closed) + " refused the connection");

    serveUnit(61, {"--stall", "STOR"});
    _events.clear();
    run(PHASE_UPLOAD);
    EXPECT_EQ(_events, Events{"error"});
    EXPECT_EQ(_update->getErrorText(),
              std::string(FirmwareUpdate::kUploadFailedText) + "nothing moved for 1 s");

    // A session the unit closes before its greeting: said as what the unit did, not in the
    // transfer library's words ("Failure when receiving data from the peer").
    serveUnit(65, {"--close-before-greeting", "1"});
    _events.clear();
    run(PHASE_UPLOAD);
    EXPECT_EQ(_events, Events{"error"});
    EXPECT_EQ(_update->getErrorText(), std::string(FirmwareUpdate::kUploadFailedText) +
                                           "the unit closed the connection before its greeting");

    // 426 after every byte: the data connection was lost on the way, which is no answer about the
    // image, and the image did reach the unit.
    serveUnit(64, {"--refuse-stored", "426:0"});
    _events.clear();
    run(PHASE_UPLOAD);
    ASSERT_FALSE(_events.empty());
    EXPECT_EQ(_events.back(), "error");
    EXPECT_EQ(_update->getErrorText().rfind(FirmwareUpdate::kSentUnconfirmedText, 0), 0u)
        << _update->getErrorText();
    EXPECT_TRUE(reboots().empty());
}

// What a failed upload left under the image's name is said with the outcome, where it differs from
// before: another program's image emptied by a unit that made the file before it refused the data,
// or kept whole by one that keeps the earlier file on a cut.
TEST_F(FirmwareUpdateTest, WhatAFailedUploadLeftOnTheUnitIsSaidWithItsOutcome) {
    struct Case {
        const char* name;
        std::vector<std::string> serverOptions;
        std::string says;
        bool kept;  ///< the unit's updRZ4Tar is another program's image still, else empty
    };
    const Bytes another = imageBytes(300000, 40);
    const std::string anotherSize = std::to_string(another.size());
    const Case cases[] = {
        {"emptied before the data",
         {"--plain", "--refuse-data-after-create"},
         std::string(FirmwareUpdate::kUploadFailedText) +
             "the unit answered 425 Security: Bad IP connecting; the unit kept updRZ4Tar empty (0 bytes)",
         false},
        {"kept on a cut",
         {"--plain", "--keep-earlier-on-cut", "--disk-full", "451:20000"},
         std::string(FirmwareUpdate::kUnitRefusedText) +
             ": 451 Failure writing to local file; the unit kept its earlier updRZ4Tar (" + anotherSize +
             " bytes)",
         true},
    };
    int n = 160;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        serveUnit(n++, c.serverOptions);
        rz4test::writeBytes(_temp / "unit/updRZ4Tar", another);
        rz4test::writeBytes(_update->getImagePath(), imageBytes(200000, 41));
        _events.clear();
        run(PHASE_UPLOAD);
        ASSERT_FALSE(_events.empty());
        EXPECT_EQ(_events.back(), "error");
        EXPECT_EQ(_update->getErrorText(), c.says);
        EXPECT_TRUE(rz4test::readBytes(_temp / "unit/updRZ4Tar") == (c.kept ? another : Bytes{}));
        EXPECT_TRUE(reboots().empty());
    }
}

// A reboot request that cannot be sent says so with its reason, and the scene stays where it is:
// the unit was never told to restart.
TEST_F(FirmwareUpdateTest, ARebootRequestThatCannotBeSentIsSaidWithItsReason) {
    serveUnit(127);
    struct Case {
        const char* name;
        std::function<void()> fault;
        std::string reason;
    };
    const Case cases[] = {
        {"a failure with a text", [] { throw std::runtime_error("no link to the unit\x1b[2J"); },
         "no link to the unit\\x1b[2J"},
        {"a failure of no known kind", [] { throw 42; }, "unknown failure"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        _update->setRebootSender([&c](std::string const&) { c.fault(); });
        rz4test::writeBytes(_update->getImagePath(), imageBytes(20000, 25));
        _events.clear();
        run(PHASE_UPLOAD);
        EXPECT_EQ(_update->getErrorText(), std::string(FirmwareUpdate::kNotConfirmedText) +
                                               FirmwareUpdate::kRebootNotSentText + c.reason);
        ASSERT_FALSE(_events.empty());
        EXPECT_EQ(_events.back(), "error");
        EXPECT_FALSE(saw("screen 1"));
    }
}

// The unit closes the session where its answer was due: after the image's last byte (no 226),
// at the rename of the whole image, at the reading back, or a session before its greeting. A new
// session asks the unit what it holds and goes on from there: the whole image is renamed, read back
// and rebooted on, and a rename done whose answer was lost is confirmed by the image's bytes even
// where the first reading of them is lost too. Where the unit keeps closing, the screen says what
// the unit did, never the transfer library's words; a reading that never came is no refusal, so
// the unit's copy and the local image both stay.
TEST_F(FirmwareUpdateTest, AnAnswerLostWithTheSessionIsFollowedByAskingTheUnitOnANewOne) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        int reads;         ///< RETRs of the image
        std::string says;  ///< the error text; empty: rebooted on the image sent
    };
    const Bytes image = imageBytes(300000, 23);
    const std::string unchecked =
        std::string(FirmwareUpdate::kNotConfirmedText) + FirmwareUpdate::kUncheckedText;
    const Case cases[] = {
        {"the STOR's 226", {"--drop-at", "STOR"}, 1, ""},
        // The first RNFR asks whether the unit renames; the second renames the image.
        {"the rename's RNFR", {"--drop-at", "RNFR:2"}, 1, ""},
        // Whether the rename was done shows in the target's bytes: they are read once for it.
        {"the rename's RNTO", {"--drop-at", "RNTO"}, 2, ""},
        // The rename was done and the reading that would show it lost: the bytes read on a new
        // session confirm it.
        {"the rename's RNTO, then the reading of the target",
         {"--drop-at", "RNTO", "--drop-at", "RETR:1"},
         2,
         ""},
        {"the reading back's RETR", {"--drop-at", "RETR"}, 2, ""},
        {"the reading back's session at its greeting",
         {"--drop-at", "RETR:1", "--close-before-greeting", "2"},
         1,
         unchecked + "the unit closed the connection before its greeting" + FirmwareUpdate::kCopyKeptText},
        {"every reading back's RETR",
         {"--drop-at", "RETR:1", "--drop-at", "RETR:2"},
         2,
         unchecked + "the unit closed the connection without answering RETR" + FirmwareUpdate::kCopyKeptText},
    };
    int n = 120;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(_temp / "unit/updRZ4Tar");
        serveUnit(n++, c.options);
        rz4test::writeBytes(_update->getImagePath(), image);
        _events.clear();
        const size_t rebootsBefore = reboots().size();
        run(PHASE_UPLOAD);
        const auto commands = _unit->commands();
        EXPECT_EQ(std::count(commands.begin(), commands.end(), "RETR updRZ4Tar"), c.reads);
        EXPECT_EQ(_update->getErrorText().find("peer"), std::string::npos) << _update->getErrorText();
        if (c.says.empty()) {
            EXPECT_FALSE(saw("error")) << _update->getErrorText();
            ASSERT_EQ(reboots().size(), rebootsBefore + 1);
            EXPECT_TRUE(_imagesAtReboot.back() == image) << "rebooted on the image sent";
            EXPECT_TRUE(saw("screen 1"));
            EXPECT_FALSE(fs::exists(_update->getImagePath())) << "the unit has it: no copy is kept";
        } else {
            EXPECT_EQ(reboots().size(), rebootsBefore);
            EXPECT_EQ(_update->getErrorText(), c.says);
            for (const std::string& command : commands) EXPECT_NE(command.rfind("DELE", 0), 0u) << command;
            EXPECT_TRUE(rz4test::readBytes(_temp / "unit/updRZ4Tar") == image) << "the unit's copy stays";
            EXPECT_TRUE(rz4test::readBytes(_update->getImagePath()) == image) << "the local image stays";
        }
        // No temporary is left behind, whatever became of the image.
        for (auto const& entry : fs::directory_iterator(_temp / "unit"))
            EXPECT_EQ(entry.path().filename().string().rfind(".rz4-upload-", 0), std::string::npos)
                << entry.path();
    }
}

// Every byte went, and the unit's answer to them did not come: the unit's own word on what it holds
// under the image's name is said, never that the image went whole. A unit whose disk took only the
// start of it holds that start, or (its cut temporary removed) nothing; a cut copy of ours the unit
// will not delete is said with its reply. An image the unit did get whole is rebooted on.
TEST_F(FirmwareUpdateTest, AnUploadTheUnitDidNotAnswerIsSaidByWhatTheUnitHolds) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string holds;  ///< what the error text says after the failure; empty: rebooted
        bool onUnit;        ///< the unit keeps a file under the image's name
    };
    const Bytes image = imageBytes(200000, 31);
    const std::string size = std::to_string(image.size());
    // The unit's disk takes 65536 bytes and the session closes where the STOR's answer was due.
    const std::vector<std::string> cut = {"--disk-full", "451:65536", "--drop-at", "STOR"};
    auto with = [](std::vector<std::string> a, std::vector<std::string> const& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {"renaming unit", cut, FirmwareUpdate::kNotOnUnitText + std::string("."), false},
        {"plain unit", with(cut, {"--plain"}), FirmwareUpdate::kNotOnUnitText + std::string("."), false},
        {"plain unit that will not delete", with(cut, {"--plain", "--refuse-dele"}),
         FirmwareUpdate::kShortCopyText + std::string("65536 of the ") + size + " bytes sent", true},
        {"426 after every byte",
         {"--refuse-stored", "426:0"},
         FirmwareUpdate::kNotOnUnitText + std::string("."),
         false},
    };
    // A file of another program's, so that a listing without the image says something.
    rz4test::writeBytes(_temp / "unit/notes.txt", text("another program's"));
    int n = 140;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(_temp / "unit/updRZ4Tar");
        serveUnit(n++, c.options);
        rz4test::writeBytes(_update->getImagePath(), image);
        _events.clear();
        run(PHASE_UPLOAD);
        const std::string said = _update->getErrorText();
        EXPECT_TRUE(reboots().empty());
        EXPECT_EQ(said.rfind(FirmwareUpdate::kSentUnconfirmedText, 0), 0u) << said;
        EXPECT_NE(said.find("; " + c.holds), std::string::npos) << said;
        EXPECT_EQ(said.find("whole"), std::string::npos) << said;
        EXPECT_EQ(said.find("peer"), std::string::npos) << said;
        EXPECT_EQ(fs::exists(_temp / "unit/updRZ4Tar"), c.onUnit);
        EXPECT_TRUE(rz4test::readBytes(_update->getImagePath()) == image) << "the local image stays";
    }
}

// A refusal in several lines (pure-ftpd on a full disk) is told by its reason lines, not by its
// closing line of figures.
TEST_F(FirmwareUpdateTest, AUnitsRefusalInSeveralLinesIsToldByItsReason) {
    serveUnit(126, {"--disk-full", "451:100000", "--pure-replies"});
    rz4test::writeBytes(_update->getImagePath(), imageBytes(300000, 24));
    run(PHASE_UPLOAD);
    EXPECT_EQ(_update->getErrorText(), std::string(FirmwareUpdate::kUnitRefusedText) +
                                           ": 451 Error during write to file; Transfer aborted");
    EXPECT_TRUE(reboots().empty());
}

// The upload sends the very bytes the download checked, from the file the check read: what lies
// under the image's name by then does not matter.
TEST_F(FirmwareUpdateTest, AnUploadSendsTheBytesTheDownloadChecked) {
    serveStore(62);
    serveUnit(63);
    const Bytes image = imageBytes(200000, 15);
    putImage(image);
    run(PHASE_CHECK);
    run(PHASE_DOWNLOAD);
    ASSERT_TRUE(rz4test::readBytes(_update->getImagePath()) == image);
    fs::remove(_update->getImagePath());
    rz4test::writeBytes(_update->getImagePath(), text("<html>not an image</html>"));
    _events.clear();
    run(PHASE_UPLOAD);
    EXPECT_FALSE(saw("error")) << _update->getErrorText();
    EXPECT_TRUE(rz4test::readBytes(_temp / "unit/updRZ4Tar") == image);
    EXPECT_EQ(reboots().size(), 1u);
}

// A unit writing the image to flash refuses it only after it has all of it: the percents stop
// short of 100, the refusal is the outcome, and the unit is left alone.
TEST_F(FirmwareUpdateTest, AnUploadTheUnitRefusesAfterAllItsDataIsNeverReportedAsDone) {
    int n = 42;
    for (std::string const refusal : {"552:1", "451:1"}) {
        serveUnit(n++, {"--refuse-stored", refusal});
        rz4test::writeBytes(_update->getImagePath(), imageBytes(300000, 13));
        _events.clear();
        run(PHASE_UPLOAD);
        ASSERT_FALSE(_events.empty()) << refusal;
        EXPECT_EQ(_events.back(), "error") << refusal;
        std::vector<int> p = percents();
        EXPECT_TRUE(p.empty() || p.back() == 99) << refusal << ": " << ::testing::PrintToString(p);
        EXPECT_EQ(_update->getErrorText(), std::string(FirmwareUpdate::kUnitRefusedText) + ": " +
                                               refusal.substr(0, 3) + " Refused after the data.")
            << refusal;
        EXPECT_FALSE(saw("screen 1")) << refusal;
        EXPECT_EQ(fileCommands(), (std::vector<std::string>{"RNFR <temporary>", "STOR <temporary>",
                                                            "DELE <temporary>", "SIZE <temporary>"}))
            << refusal;
        EXPECT_FALSE(fs::exists(_temp / "unit/updRZ4Tar")) << refusal;
    }
    EXPECT_TRUE(reboots().empty());
}

// An application that ends while the success shows sends the reboot at once instead of after the
// pause: here a pause of five minutes, against a hang guard of one.
TEST_F(FirmwareUpdateTest, AShutdownDuringThePauseBeforeTheRebootSendsTheRebootAtOnce) {
    serveUnit(70);
    const Bytes image = imageBytes(100000, 16);
    rz4test::writeBytes(_update->getImagePath(), image);
    _update->setRestartDelay(300);
    _update->start(PHASE_UPLOAD);
    ASSERT_TRUE(waitFor([this] { return saw("progress 100"); })) << "the upload ended well";
    EXPECT_TRUE(reboots().empty()) << "the pause holds the reboot back";
    auto ended = std::async(std::launch::async, [this] { _update->shutdown(); });
    ASSERT_EQ(ended.wait_for(std::chrono::seconds(60)), std::future_status::ready)
        << "the pause was not cut short";
    EXPECT_EQ(reboots(), std::vector<std::string>{_unitAddress});
    ASSERT_EQ(_imagesAtReboot.size(), 1u);
    EXPECT_TRUE(_imagesAtReboot[0] == image);
    EXPECT_EQ(fileCommands().back(), "SIZE updRZ4Tar");
}

// The unit's image changed during the pause: another copy of the application put its own there
// (another size, which is said as such and stays, its owner's to confirm), another program removed
// it (its listing shows other files only), or, on a unit that gives neither bytes nor sizes, its
// listing shows another size. No reboot, and the screen says what the unit answered.
TEST_F(FirmwareUpdateTest, NoRebootIsSentForAnImageTheUnitNoLongerHolds) {
    enum class Meddle { Replace, Remove };
    struct Case {
        const char* name;
        std::vector<std::string> serverOptions;
        Meddle meddle;
        std::string says;
    };
    const std::string notRestarted = FirmwareUpdate::kNotConfirmedText;
    const Bytes sent = imageBytes(100000, 17);
    const Bytes another = imageBytes(5000, 18);
    const std::string sizes = std::to_string(another.size()) +
                              " bytes as its image's size, the image sent has " + std::to_string(sent.size());
    const Case cases[] = {
        {"replaced", {}, Meddle::Replace, notRestarted + "the unit gives " + sizes + "."},
        {"removed", {}, Meddle::Remove, notRestarted + FirmwareUpdate::kGoneText + "."},
        {"a unit with neither RETR nor SIZE lists another size",
         {"--plain", "--refuse-command", "RETR"},
         Meddle::Replace,
         notRestarted + "the unit lists " + sizes + "."},
    };
    rz4test::writeBytes(_temp / "unit/notes.txt", text("another program's"));
    int n = 71;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        _update = std::make_unique<FirmwareUpdate>();
        _update->setUnitSource([this] { return FirmwareUpdate::Unit{_unitAddress, _unitVersion}; });
        _update->setRebootSender(rebootSender());
        _update->addListener(&_listener);
        _update->setRestartDelay(300);
        serveUnit(n++, c.serverOptions);
        rz4test::writeBytes(_update->getImagePath(), sent);
        _events.clear();
        _update->start(PHASE_UPLOAD);
        ASSERT_TRUE(waitFor([this] { return saw("progress 100"); })) << _update->getErrorText();
        fs::remove(_temp / "unit/updRZ4Tar");
        if (c.meddle == Meddle::Replace) rz4test::writeBytes(_temp / "unit/updRZ4Tar", another);
        _update->shutdown();
        _update->deliverReports(*this);
        EXPECT_EQ(_events.back(), "error");
        EXPECT_EQ(_update->getErrorText(), c.says);
        EXPECT_FALSE(saw("screen 1"));
        if (c.meddle == Meddle::Replace) EXPECT_TRUE(rz4test::readBytes(_temp / "unit/updRZ4Tar") == another);
    }
    EXPECT_TRUE(reboots().empty());
}

// Two copies updating one slow unit, the second starting while the first still sends: each image
// goes under a name of its own, the unit's image is one whole image whenever a reboot comes, and the
// copy whose image was replaced sends none.
TEST_F(FirmwareUpdateTest, TwoCopiesUpdatingOneUnitNeverLeaveABrokenImageAtAReboot) {
    serveUnit(73, {"--read-limit", "400000"});
    const Bytes first = imageBytes(300000, 19);
    const Bytes second = imageBytes(600000, 20);
    rz4test::writeBytes(_update->getImagePath(), first);
    _update->setRestartDelay(300);
    _update->start(PHASE_UPLOAD);
    // The second copy starts once the first's image is on its way.
    ASSERT_TRUE(waitFor([this] { return !percents().empty(); }));
    // A copy of its own with a cache of its own: the first removes its image from its cache once
    // the unit has it.
    setenv("XDG_CACHE_HOME", (_temp / "other-cache").c_str(), 1);
    FirmwareUpdate other;
    setenv("XDG_CACHE_HOME", (_temp / "cache").c_str(), 1);
    other.setUnitSource([this] { return FirmwareUpdate::Unit{_unitAddress, _unitVersion}; });
    other.setRebootSender(rebootSender());
    other.setFtpPort(_unit->port());
    other.setRestartDelay(0);
    rz4test::writeBytes(other.getImagePath(), second);
    other.start(PHASE_UPLOAD);
    other.waitForWorkers();
    _update->shutdown();
    _update->deliverReports(*this);

    std::vector<std::string> stored;
    for (std::string const& line : _unit->commands())
        if (line.rfind("STOR ", 0) == 0) stored.push_back(line);
    ASSERT_EQ(stored.size(), 2u) << ::testing::PrintToString(stored);
    EXPECT_NE(stored[0], stored[1]) << "each copy sends under a name of its own";
    EXPECT_EQ(stored[0].find("updRZ4Tar"), std::string::npos);
    EXPECT_EQ(stored[1].find("updRZ4Tar"), std::string::npos);
    EXPECT_TRUE(rz4test::readBytes(_temp / "unit/updRZ4Tar") == second) << "the image rebooted on stays";
    EXPECT_EQ(reboots().size(), 1u) << "only the copy whose image the unit holds reboots it";
    for (Bytes const& atReboot : _imagesAtReboot)
        EXPECT_TRUE(atReboot == second) << atReboot.size() << " bytes";
    // The first copy ends in its pause: the size the unit gives then is said as it is, with no time
    // to read the bytes again.
    EXPECT_EQ(_update->getErrorText(), std::string(FirmwareUpdate::kNotConfirmedText) + "the unit gives " +
                                           std::to_string(second.size()) +
                                           " bytes as its image's size, the image sent has " +
                                           std::to_string(first.size()) + ".");
}

// What the unit tells of its image decides the reboot, the strongest answer first: its bytes read
// back where it serves them, else the size it gives, else (a unit with neither) the size its
// listing shows; the size (else the listing) is asked again right before the reboot, where an
// answer that says nothing (a refusal, a reply that does not read) changes nothing and another size
// has the bytes read again. A unit is rebooted only on the very image sent; an image that the unit
// does not confirm is said so and removed from the unit, one of another size (which may be another
// program's whole image) is said so and left, one another program removed is said to be gone, and
// the text never shows a size the unit did not give.
TEST_F(FirmwareUpdateTest, TheUnitIsRebootedOnlyOnTheImageItConfirms) {
    enum class Meddle { None, Remove, Cut };
    struct Case {
        const char* name;
        std::vector<std::string> serverOptions;
        std::string says;      ///< how the error text goes on after kNotConfirmedText; empty: rebooted
        bool removed = false;  ///< the unit's image is removed
        /// What another program does to the unit's image once it is whole, before the unit's 226.
        Meddle meddle = Meddle::None;
        int reads = 1;          ///< RETRs of the image
        std::string ends = "";  ///< how the error text ends; empty: as `removed` says
    };
    const Bytes image = imageBytes(60000, 21);
    const std::string size = std::to_string(image.size());
    const std::vector<std::string> noSize = {
        "--refuse-command", "SIZE", "--refusal-code", "502", "--refusal", "Command not implemented."};
    const std::vector<std::string> noRetr = {"--refuse-command", "RETR"};
    auto with = [](std::vector<std::string> a, std::vector<std::string> const& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::string notAnswered = FirmwareUpdate::kNotAnsweredText;
    const Case cases[] = {
        {"renaming unit", {}, ""},
        {"plain unit", {"--plain"}, ""},
        {"no SIZE", noSize, ""},
        {"one session per client", {"--one-session"}, ""},
        {"RETR refused: the size confirms it", noRetr, ""},
        {"plain unit with RETR refused: the listing confirms it", with({"--plain"}, noRetr), ""},
        // The bytes read back stand against any size the unit gives for them afterwards.
        {"a size reply that does not read", {"--size-after-retr", "213 " + size + " octets"}, ""},
        {"the size refused", {"--size-after-retr", "550 Not available."}, ""},
        // Neither the size nor a listing says anything before the reboot: the bytes read back stand.
        {"the size and every listing refused",
         {"--size-after-retr", "550 Not available.", "--refuse-command", "LIST", "--refuse-command", "NLST"},
         ""},
        {"a size 1,000 bytes low",
         {"--size-after-retr", "213 " + std::to_string(image.size() - 1000)},
         "",
         false,
         Meddle::None,
         2},
        {"a size of no number", {"--declare-size", "updRZ4Tar=unknown"}, ""},
        // Without bytes read back, another size is said as it is and the file stays: it may be
        // another program's.
        {"RETR refused, another size", with(noRetr, {"--declare-size", "updRZ4Tar=4096"}),
         "the unit gives 4096 bytes as its image's size, the image sent has " + size + "."},
        {"RETR refused for now", with(noRetr, {"--refusal-code", "450"}), notAnswered, true},
        // A delete the unit answers yet does not do: the copy is still listed, and said to be.
        {"RETR refused for now, the delete answered but not done",
         with(noRetr, {"--refusal-code", "450", "--dele-reply", "250"}), notAnswered, false, Meddle::None, 1,
         FirmwareUpdate::kCopyNotRemovedText + std::string("it is still there")},
        // A 550 to RETR of a file that is gone, no SIZE: only the listing tells.
        {"plain unit, the image removed by another program",
         {"--plain", "--hold-final", "2"},
         FirmwareUpdate::kGoneText,
         false,
         Meddle::Remove},
        // The cut copy is ours to remove only by the judgement of a cut upload, which reads it
        // again, twice: the start of the image sent, and not growing.
        {"plain unit, the image cut by another program",
         {"--plain", "--hold-final", "2"},
         FirmwareUpdate::kShortCopyText + std::string("30000 of the ") + size + " bytes sent",
         true,
         Meddle::Cut,
         3},
        {"plain unit with RETR and LIST refused", with({"--plain", "--refuse-command", "LIST"}, noRetr),
         notAnswered, true},
        // A listing the app reads differently from what it expected takes nothing away: the bytes
        // read back stand, and a name given with its folder is the name.
        {"no SIZE, listing lines without the group column", with(noSize, {"--list-no-group"}), ""},
        {"plain unit, names with their folder, RETR refused for now",
         with({"--plain", "--nlst-prefix", "--list-no-group"}, with(noRetr, {"--refusal-code", "450"})),
         notAnswered, true},
    };
    // The unit's folder holds a file of another program's, so that a listing without the image
    // says something.
    rz4test::writeBytes(_temp / "unit/notes.txt", text("another program's"));
    int n = 80;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(_temp / "unit/updRZ4Tar");
        serveUnit(n++, c.serverOptions);
        rz4test::writeBytes(_update->getImagePath(), image);
        _events.clear();
        const size_t rebootsBefore = reboots().size();
        _update->start(PHASE_UPLOAD);
        if (c.meddle != Meddle::None) {
            const fs::path onUnit = _temp / "unit/updRZ4Tar";
            ASSERT_TRUE(waitFor([&] {
                std::error_code error;
                return fs::file_size(onUnit, error) == image.size() && !error;
            }));
            if (c.meddle == Meddle::Remove)
                fs::remove(onUnit);
            else
                fs::resize_file(onUnit, 30000);
        }
        _update->waitForWorkers();
        _update->deliverReports(*this);
        const auto commands = _unit->commands();
        EXPECT_EQ(std::count(commands.begin(), commands.end(), "RETR updRZ4Tar"), c.reads);
        if (c.says.empty()) {
            ASSERT_TRUE(saw("progress 100")) << _update->getErrorText();
            EXPECT_FALSE(saw("error")) << _update->getErrorText();
            ASSERT_EQ(reboots().size(), rebootsBefore + 1);
            EXPECT_TRUE(_imagesAtReboot.back() == image) << "rebooted on the image sent";
            EXPECT_TRUE(saw("screen 1"));
            continue;
        }
        EXPECT_EQ(reboots().size(), rebootsBefore);
        EXPECT_FALSE(saw("screen 1"));
        ASSERT_FALSE(_events.empty());
        EXPECT_EQ(_events.back(), "error");
        const std::string says = std::string(FirmwareUpdate::kNotConfirmedText) + c.says;
        EXPECT_EQ(_update->getErrorText().rfind(says, 0), 0u) << _update->getErrorText();
        EXPECT_EQ(_update->getErrorText().find("-1"), std::string::npos) << _update->getErrorText();
        EXPECT_EQ(_update->getErrorText().find("another image"), std::string::npos)
            << _update->getErrorText();
        const std::string ends = !c.ends.empty() ? c.ends
                                 : c.removed     ? FirmwareUpdate::kCopyRemovedText
                                                 : ".";
        EXPECT_EQ(_update->getErrorText().substr(_update->getErrorText().size() - ends.size()), ends);
        EXPECT_EQ(fs::exists(_temp / "unit/updRZ4Tar"), !c.removed && c.meddle != Meddle::Remove);
    }
}

// The reading back of the unit's image is the proof, however the unit ends it: a unit that sends
// every byte and then answers 426 is rebooted on them; one that hangs after its 150 is left at the
// user's stop, and the image it was never confirmed to hold goes from the unit, the screen saying so.
TEST_F(FirmwareUpdateTest, TheReadingBackStandsOnTheBytesThatCameAndStopsWhenTheUserSays) {
    const Bytes image = imageBytes(60000, 30);
    serveUnit(110, {"--retr-426"});
    rz4test::writeBytes(_update->getImagePath(), image);
    run(PHASE_UPLOAD);
    EXPECT_FALSE(saw("error")) << _update->getErrorText();
    ASSERT_EQ(reboots().size(), 1u);
    EXPECT_TRUE(_imagesAtReboot.back() == image);

    serveUnit(111, {"--retr-hang"});
    rz4test::writeBytes(_update->getImagePath(), image);
    _events.clear();
    EXPECT_FALSE(_update->stopUnitCheck()) << "nothing is read back yet";
    _update->start(PHASE_UPLOAD);
    ASSERT_TRUE(waitFor([this] { return _update->uploadCancellable() && !_update->getStepText().empty(); }))
        << "the reading back can be stopped";
    EXPECT_TRUE(_update->stopUnitCheck());
    EXPECT_FALSE(_update->uploadCancellable());
    ASSERT_TRUE(waitFor([this] { return saw("error"); }));
    _update->waitForWorkers();
    EXPECT_EQ(_update->getErrorText(), std::string(FirmwareUpdate::kNotConfirmedText) +
                                           FirmwareUpdate::kReadBackCancelledText +
                                           FirmwareUpdate::kCopyRemovedText);
    EXPECT_EQ(reboots().size(), 1u);
    EXPECT_FALSE(fs::exists(_temp / "unit/updRZ4Tar"));
    EXPECT_FALSE(fs::exists(_update->getImagePath() + ".unit"));
}

// Another program writing the unit's image while this one sends it (two copies on a unit that
// does not rename write one file): its size is still the size sent, its bytes are not. No reboot,
// the screen says why, and the mix goes from the unit; another program's whole image stays, its own
// to confirm.
TEST_F(FirmwareUpdateTest, AnImageAnotherProgramWroteIntoIsNeverRebootedOn) {
    struct Case {
        const char* name;
        std::vector<std::string> serverOptions;
        bool whole;  ///< the other program puts a whole image of its own in place, else writes into this one
    };
    const std::vector<std::string> sizeNoRename = {
        "--refuse-command", "RNFR", "--refusal-code", "502", "--refusal", "Command not implemented.",
        "--hold-final",     "3"};
    const Case cases[] = {
        {"plain unit", {"--plain", "--hold-final", "3"}, false},
        {"unit with SIZE but no rename", sizeNoRename, false},
        {"another whole image", sizeNoRename, true},
    };
    const Bytes image = imageBytes(600000, 23);
    const Bytes scribble = noise(4096, 24);
    const Bytes another = imageBytes(600000, 28);
    // A file of another program's: an empty listing says nothing, one without the image says it
    // is gone.
    rz4test::writeBytes(_temp / "unit/notes.txt", text("another program's"));
    int n = 95;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(_temp / "unit/updRZ4Tar");
        serveUnit(n++, c.serverOptions);
        rz4test::writeBytes(_update->getImagePath(), image);
        _events.clear();
        _update->start(PHASE_UPLOAD);
        // Once the unit has the image whole and before it says so (it holds its answer), the other
        // program writes over its start in place.
        const fs::path onUnit = _temp / "unit/updRZ4Tar";
        ASSERT_TRUE(waitFor([&] {
            std::error_code error;
            return fs::file_size(onUnit, error) == image.size() && !error;
        }));
        if (c.whole) {
            rz4test::writeBytes(onUnit, another);
        } else {
            std::FILE* file = std::fopen(onUnit.c_str(), "r+b");
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(std::fwrite(scribble.data(), 1, scribble.size(), file), scribble.size());
            std::fclose(file);
        }
        _update->waitForWorkers();
        _update->deliverReports(*this);
        EXPECT_TRUE(reboots().empty());
        EXPECT_FALSE(saw("screen 1"));
        EXPECT_EQ(_update->getErrorText(), std::string(FirmwareUpdate::kNotConfirmedText) +
                                               (c.whole ? FirmwareUpdate::kReplacedText + std::string(".")
                                                        : FirmwareUpdate::kCopyDiffersText +
                                                              std::string(FirmwareUpdate::kCopyRemovedText)));
        EXPECT_EQ(_update->getStepText(), FirmwareUpdate::kCheckingUnitCopyText);
        if (c.whole)
            EXPECT_TRUE(rz4test::readBytes(onUnit) == another) << "the other program's image stays";
        else
            EXPECT_FALSE(fs::exists(onUnit)) << "the mix is removed from the unit";
        EXPECT_FALSE(fs::exists(_update->getImagePath() + ".unit")) << "the copy read back is not kept";
    }
}

// The reading back obeys the end of the application as the upload does: a unit that stops sending
// its image back is left within the shutdown's bound, is not rebooted, and loses the image it was
// never confirmed to hold.
TEST_F(FirmwareUpdateTest, AShutdownDuringTheReadingBackCutsItAndRemovesTheImage) {
    serveUnit(102, {"--stall", "RETR"});
    rz4test::writeBytes(_update->getImagePath(), imageBytes(60000, 29));
    _update->start(PHASE_UPLOAD);
    ASSERT_TRUE(waitFor([this] {
        auto commands = _unit->commands();
        return std::find(commands.begin(), commands.end(), "RETR updRZ4Tar") != commands.end();
    }));
    EXPECT_FALSE(_update->cancelUpload()) << "Cancel does not stop it";
    auto ended = std::async(std::launch::async, [this] { _update->shutdown(); });
    ASSERT_EQ(ended.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    _update->deliverReports(*this);
    EXPECT_TRUE(reboots().empty());
    EXPECT_FALSE(saw("progress 100"));
    EXPECT_EQ(_update->getErrorText(), std::string(FirmwareUpdate::kNotConfirmedText) +
                                           FirmwareUpdate::kNotAnsweredText + "cancelled" +
                                           FirmwareUpdate::kCopyRemovedText);
    EXPECT_FALSE(fs::exists(_temp / "unit/updRZ4Tar"));
    EXPECT_FALSE(fs::exists(_update->getImagePath() + ".unit"));
}

// An upload that has sent no byte yet (the unit silent, or stuck at the login) stops at a cancel:
// it sends nothing and reports nothing. Once its first byte went, a cancel leaves it alone and it
// runs to its end.
TEST_F(FirmwareUpdateTest, AnUploadStopsAtACancelOnlyUntilItsFirstByteGoes) {
    auto cancelAfter = [this](const char* command) {
        _events.clear();
        _update->start(PHASE_UPLOAD);
        EXPECT_TRUE(_update->uploadCancellable());
        if (command) {
            ASSERT_TRUE(waitFor([&] {
                auto commands = _unit->commands();
                return std::find(commands.begin(), commands.end(), command) != commands.end();
            }));
        }
        EXPECT_TRUE(_update->cancelUpload());
        EXPECT_FALSE(_update->uploadCancellable());
    };
    auto nothingWent = [this](std::string const& errorBefore) {
        _update->deliverReports(*this);
        EXPECT_EQ(_events, Events{}) << "the screen ended the update already";
        EXPECT_EQ(_update->getErrorText(), errorBefore) << "no failure is reported";
        for (std::string const& command : _unit->commands())
            EXPECT_NE(command.rfind("STOR", 0), 0u) << command;
        EXPECT_TRUE(reboots().empty());
    };
    rz4test::writeBytes(_update->getImagePath(), imageBytes(5000, 25));

    // A unit met for the first time is asked whether it renames: that question ends within its own
    // limits, and the upload goes no further.
    serveUnit(97, {"--silent"});
    cancelAfter(nullptr);
    auto ended = std::async(std::launch::async, [this] { _update->waitForWorkers(); });
    ASSERT_EQ(ended.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    nothingWent("");

    // A unit already known, stuck at the login of the upload's own session: the upload stops at
    // once, where one left to run would wait out the unit's 15 s connection limit.
    serveUnit(98, {"--fail-stor", "1"});
    run(PHASE_UPLOAD);  // learns whether it renames; refused, so it is not rebooted and stays known
    ASSERT_EQ(_events, Events{"error"});
    const std::string port = std::to_string(_unit->port());
    const std::string refused = _update->getErrorText();
    _unit.reset();
    serveUnit(98, {"--stall", "PASS", "--port", port});
    cancelAfter("PASS wokrunel@907");
    ended = std::async(std::launch::async, [this] { _update->waitForWorkers(); });
    ASSERT_EQ(ended.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "the upload waited for the unit instead of stopping";
    nothingWent(refused);

    // The unit holds its answer to the data a while: the reading back, which may be stopped, comes
    // only after it.
    serveUnit(99, {"--read-limit", "200000", "--hold-final", "3"});
    const Bytes image = imageBytes(400000, 26);
    rz4test::writeBytes(_update->getImagePath(), image);
    _events.clear();
    _update->start(PHASE_UPLOAD);
    ASSERT_TRUE(waitFor([this] { return !percents().empty(); })) << "bytes went";
    EXPECT_FALSE(_update->uploadCancellable());
    EXPECT_FALSE(_update->cancelUpload());
    _update->waitForWorkers();
    _update->deliverReports(*this);
    EXPECT_TRUE(saw("progress 100")) << _update->getErrorText();
    ASSERT_EQ(reboots().size(), 1u);
    EXPECT_TRUE(_imagesAtReboot.back() == image);
}

// Without a transfer handle the upload's commands could not keep to one session (a unit that takes
// one session per client turns the second away): nothing is sent, and the update says so.
TEST_F(FirmwareUpdateTest, WithoutATransferHandleNothingIsSentAndTheUpdateSaysSo) {
    serveUnit(100, {"--one-session"});
    rz4test::writeBytes(_update->getImagePath(), imageBytes(5000, 27));
    handlesToRefuse = 1;
    run(PHASE_UPLOAD);
    handlesToRefuse = 0;
    EXPECT_EQ(_events, Events{"error"});
    EXPECT_EQ(_update->getErrorText(), FirmwareUpdate::kNoSessionText);
    EXPECT_EQ(_unit->commands(), std::vector<std::string>{});
    EXPECT_TRUE(reboots().empty());
}

// Sizes read as a person reads them, in the limits an image is refused by too.
TEST_F(FirmwareUpdateTest, AnImagePastTheCapSaysTheCapInWords) {
    const std::pair<unsigned long long, const char*> sizes[] = {
        {268435456, "256 MiB"}, {1ull << 30, "1 GiB"},    {65536, "64 KiB"},
        {1572864, "1.5 MiB"},   {400000, "400000 bytes"}, {0, "0 bytes"},
    };
    for (auto const& size : sizes) EXPECT_EQ(FirmwareImageCheck::sizeText(size.first), size.second);

    // A sparse file past the firmware image's cap: it takes no room.
    serveUnit(101);
    { std::ofstream(_update->getImagePath()).close(); }
    fs::resize_file(_update->getImagePath(), TransferLimits::firmwareImage().maxBytes + 1);
    run(PHASE_UPLOAD);
    EXPECT_EQ(_update->getErrorText(),
              std::string(FirmwareUpdate::kInvalidImageText) + "the file is larger than 256 MiB");
    EXPECT_EQ(_unit->commands(), std::vector<std::string>{});
}

// A unit that drops off as it takes the reboot never answers QUIT: no session's closing, the one
// that asked for the image's size included, may stand before the reboot.
TEST_F(FirmwareUpdateTest, TheRebootWaitsForNoSessionToClose) {
    serveUnit(86, {"--mute-quit"});
    rz4test::writeBytes(_update->getImagePath(), imageBytes(60000, 22));
    _update->start(PHASE_UPLOAD);
    ASSERT_TRUE(waitFor([this] { return !reboots().empty(); }));
    std::vector<std::string> before;
    {
        std::lock_guard<std::mutex> lock(_rebootMutex);
        before = _commandsAtReboot;
    }
    // The session that asked for the size is the last one opened: its QUIT would follow its SIZE.
    auto size = std::find(before.rbegin(), before.rend(), "SIZE updRZ4Tar");
    ASSERT_NE(size, before.rend()) << "the size was asked before the reboot";
    EXPECT_EQ(std::count(before.rbegin(), size, "QUIT"), 0) << "the reboot waited for a QUIT";
    _unit.reset();  // the unit is gone: the sessions close at once
    _update->waitForWorkers();
    _update->deliverReports(*this);
    EXPECT_TRUE(saw("screen 1"));
}

// --- Reading back ---

// The unit's copy is judged on the bytes that came, in whatever pieces they came: the whole image,
// its start alone, more than it, or a byte off. A copy that differs is kept as a file from its
// first byte, so that it can be checked as an image.
TEST(FirmwareReadBackTest, TheBytesThatCameAreComparedAsTheyArriveAndADifferingCopyIsKeptWhole) {
    rz4test::TempFolder temp;
    const Bytes image = noise(200000, 40);
    rz4test::writeBytes(temp / "image", image);
    struct Case {
        const char* name;
        Bytes unit;
        bool whole;
        long long difference;
    };
    Bytes offByOne = image;
    offByOne[150000] ^= 1;
    Bytes longer = image;
    longer.push_back(0);
    const Case cases[] = {
        {"the image", image, true, -1},
        {"its start", Bytes(image.begin(), image.begin() + 70000), false, -1},
        {"a byte more", longer, false, 200000},
        {"a byte off", offByOne, false, 150000},
        {"nothing", {}, false, -1},
    };
    const int fd = ::open((temp / "image").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    for (Case const& c : cases) {
        for (size_t piece : {size_t(1) << 20, size_t(16384), size_t(4093)}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            FirmwareReadBack copy(fd, static_cast<long long>(image.size()), temp / "copy");
            std::string arrived;
            for (size_t at = 0; at < c.unit.size(); at += piece) {
                arrived.assign(reinterpret_cast<char const*>(c.unit.data()) + at,
                               std::min(piece, c.unit.size() - at));
                copy.takeAll(arrived);
                EXPECT_TRUE(arrived.empty());
            }
            EXPECT_EQ(copy.received(), static_cast<long long>(c.unit.size()));
            EXPECT_EQ(copy.matchesWhole(), c.whole);
            EXPECT_EQ(copy.difference(), c.difference);
            EXPECT_EQ(copy.localFailure(), "");
            if (c.difference >= 0) {
                ASSERT_FALSE(copy.copyPath().empty());
                EXPECT_TRUE(rz4test::readBytes(copy.copyPath()) == c.unit) << "the copy is the unit's, whole";
            } else {
                EXPECT_EQ(copy.copyPath(), "");
            }
        }
        EXPECT_FALSE(fs::exists(temp / "copy")) << "the copy goes with the comparison";
    }
    ::close(fd);
}

// What cannot be compared is a difference, said with its own reason, and every byte the unit sent
// still counts: a copy whose file cannot be written, or an image sent that is shorter than the
// size it was sent with (no stale system error then).
TEST(FirmwareReadBackTest, WhatCannotBeComparedIsADifferenceAndEveryByteThatCameStillCounts) {
    rz4test::TempFolder temp;
    const Bytes image = noise(100000, 41);
    rz4test::writeBytes(temp / "image", image);
    Bytes offByOne = image;
    offByOne[30000] ^= 1;
    const int fd = ::open((temp / "image").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    Bytes twice = image;
    twice.insert(twice.end(), image.begin(), image.end());
    struct Case {
        const char* name;
        Bytes unit;  ///< what the unit sends, in one piece
        long long imageSize;
        fs::path copyPath;
        long long difference;
        std::string failure;
    };
    const Case cases[] = {
        {"the copy's folder is missing", offByOne, 100000, temp / "missing/copy", 30000,
         "the unit's copy cannot be written: No such file or directory"},
        {"the image sent is shorter than its size", twice, 200000, temp / "copy", 65536,
         "the image sent could not be read at byte 65536: the file ends at byte 100000"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        FirmwareReadBack copy(fd, c.imageSize, c.copyPath);
        std::string arrived(reinterpret_cast<char const*>(c.unit.data()), c.unit.size());
        errno = EACCES;  // a stale error from elsewhere must not be told
        copy.takeAll(arrived);
        EXPECT_EQ(copy.received(), static_cast<long long>(c.unit.size()));
        EXPECT_FALSE(copy.matchesSoFar());
        EXPECT_EQ(copy.difference(), c.difference);
        EXPECT_EQ(copy.localFailure(), c.failure);
    }
    ::close(fd);
}

// --- Image check and limits ---

/// The bytes with `more` after them.
Bytes plus(Bytes bytes, Bytes const& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
}

Bytes head(Bytes const& bytes, size_t n) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(n, bytes.size())));
}

// Every image is read through to its end as the archive it is: junk that only starts like one, an
// archive cut anywhere, a damaged or padded stream, and a bomb are refused, each saying why.
TEST_F(FirmwareUpdateTest, AnImageIsTakenOnlyWhenItReadsThroughAsAWholeTarArchive) {
    const Bytes payload = noise(300000, 1);
    const Bytes tar = tarOf({{"rootfs.img", payload}}, "none");
    const Bytes gzipped = tarOf({{"rootfs.img", payload}});
    Bytes badCrc = gzipped;
    badCrc[badCrc.size() - 6] ^= 0x01;
    // A tar of 307,200 bytes, as GNU tar blocks it: one member, then zeros.
    Bytes blocked = tarOf({{"fw", noise(300000, 2)}}, "none");
    blocked.resize(307200, 0);
    // A valid header of an empty member, then no further header but junk.
    const Bytes headerThenJunk = plus(head(tarOf({{"empty", {}}}, "none"), 512), noise(300000, 3));
    // The member's data and padding, without the two zero blocks that end an archive.
    const Bytes noEnd = head(tar, 512 + 300032);
    const Bytes xzNoise = tarOf({{"noise", noise(300000, 10)}}, "xz", /*raw=*/true);
    const std::string damaged = "it is damaged: ";
    struct Case {
        const char* name;
        Bytes bytes;
        std::string problem;  ///< empty: taken; else the text the problem starts with
    };
    const Case cases[] = {
        {"plain tar", tar, ""},
        {"tar.gz", gzipped, ""},
        {"tar.bz2", tarOf({{"rootfs.img", payload}}, "bzip2"), ""},
        {"tar.xz", tarOf({{"rootfs.img", payload}}, "xz"), ""},
        {"several members", tarOf({{"boot/kernel", noise(5000, 4)}, {"boot/dtb", {}}, {"rootfs", payload}}),
         ""},
        {"blocked tar", blocked, ""},
        {"empty", {}, "the file is empty"},
        {"html page", text("<html><body>Moved to the new store</body></html>\n"),
         "it is neither a tar archive nor a compressed one"},
        {"gzip magic and noise", plus({0x1f, 0x8b}, noise(300000, 5)), "it is neither"},
        {"gzip header and noise", plus({0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3}, noise(300000, 6)), damaged},
        {"xz magic and noise", plus({0xfd, '7', 'z', 'X', 'Z', 0}, noise(300000, 7)), damaged},
        {"bzip2 magic and noise", plus(text("BZh91AY&SY"), noise(300000, 8)), "it is"},
        {"xz of no tar", xzNoise, "what it holds is not a tar archive"},
        {"tar header and junk", headerThenJunk, damaged},
        {"first 1536 bytes of a tar", head(blocked, 1536), damaged},
        {"tar without its end", noEnd, "it is cut short"},
        {"tar with junk after its end", plus(blocked, text("appended")),
         "it holds data after the end of the archive"},
        {"tar.gz cut at half", head(gzipped, gzipped.size() / 2), damaged},
        {"tar.gz with a wrong checksum", badCrc, damaged + "the gzip checksum does not match"},
        {"tar.gz with junk after it", plus(gzipped, noise(1000, 9)),
         "it holds data after its compressed stream"},
        {"tar.gz padded with zeros", plus(gzipped, Bytes(10240 - gzipped.size() % 10240, 0)), ""},
        {"no members", tarOf({}, "none"), "it holds no files"},
        {"compressed twice", tarOf({{"rootfs.img", payload}}, "xz+gzip"), "it is compressed more than once"},
        {"bomb", tarOf({{"zeros", Bytes(40u << 20, 0)}}), "it unpacks to more than "},
        {"past the cap", imageBytes(400000), "the file is larger than 400000 bytes"},
    };
    for (auto const& c : cases) {
        std::string file = _temp / "image";
        rz4test::writeBytes(file, c.bytes);
        std::string problem = FirmwareImageCheck::problemAt(file, 400000);
        if (c.problem.empty()) {
            EXPECT_EQ(problem, "") << c.name;
        } else {
            EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << c.name << ": " << problem;
        }
    }
    EXPECT_EQ(FirmwareImageCheck::problemAt(_temp / "missing", 4096).rfind("cannot read ", 0), 0u);
}

/// A plain tar (old GNU sparse form) of one member that declares `declared` bytes, of which the
/// archive holds a single data block: what it unpacks to is the declared size, holes included.
Bytes sparseTar(unsigned long long declared) {
    Bytes header(512, 0);
    auto put = [&header](size_t at, std::string const& text) {
        std::copy(text.begin(), text.end(), header.begin() + at);
    };
    auto octal = [](unsigned long long value, int digits) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%0*llo", digits, value);
        return std::string(buffer);
    };
    put(0, "disk.img");
    put(100, octal(0644, 7));
    put(108, octal(0, 7));
    put(116, octal(0, 7));
    put(124, octal(512, 11));  // the data the archive holds
    put(136, octal(0, 11));
    header[156] = 'S';
    put(257, std::string("ustar  ", 7));
    put(386, octal(0, 11));  // the one data block, at the start of the member
    put(398, octal(512, 11));
    put(483, octal(declared, 11));  // the member's real size
    std::fill(header.begin() + 148, header.begin() + 156, ' ');
    unsigned sum = 0;
    for (unsigned char c : header) sum += c;
    put(148, octal(sum, 6));
    header[154] = 0;
    Bytes tar = header;
    Bytes data = noise(512, 11);
    tar.insert(tar.end(), data.begin(), data.end());
    tar.resize(tar.size() + 1024, 0);
    return tar;
}

/// `gzipped`, a gzip member as libarchive writes it (a bare 10-byte header), with its header holding
/// these fields instead: an extra field, a name and a comment, each left out when empty.
Bytes withGzipFields(Bytes const& gzipped, Bytes const& extra, std::string const& name,
                     std::string const& comment) {
    if (gzipped.size() < 10 || gzipped[3] != 0) throw std::runtime_error("not a bare gzip header");
    Bytes out(gzipped.begin(), gzipped.begin() + 10);
    out[3] = static_cast<unsigned char>((extra.empty() ? 0 : 0x04) | (name.empty() ? 0 : 0x08) |
                                        (comment.empty() ? 0 : 0x10));
    if (!extra.empty()) {
        out.push_back(static_cast<unsigned char>(extra.size() & 0xff));
        out.push_back(static_cast<unsigned char>(extra.size() >> 8));
        out.insert(out.end(), extra.begin(), extra.end());
    }
    for (std::string const* field : {&name, &comment}) {
        if (field->empty()) continue;
        out.insert(out.end(), field->begin(), field->end());
        out.push_back(0);
    }
    out.insert(out.end(), gzipped.begin() + 10, gzipped.end());
    return out;
}

// What an image costs to check is bounded by what it is: zeros after its compressed stream do not
// raise what it may unpack to, a member counts with the size it declares, and only an archive with
// a file to install is one. A misfit says what it is, not that something else is damaged.
TEST_F(FirmwareUpdateTest, AnImageIsBoundedByItsCompressedStreamAndItsDeclaredSizes) {
    const Bytes bomb = tarOf({{"zeros", Bytes(40u << 20, 0)}});  // about 40 kB for 40 MiB
    const Bytes payload = noise(200000, 12);
    const Bytes tar = tarOf({{"rootfs.img", payload}}, "none");
    const Bytes half1(tar.begin(), tar.begin() + 100000);
    const Bytes half2(tar.begin() + 100000, tar.end());
    const Bytes twoMembers = plus(tarOf({{"x", half1}}, "gzip", true), tarOf({{"x", half2}}, "gzip", true));
    const Bytes sparse = sparseTar(4ull << 30);
    // 3 MiB of zeros pack to some 3 kB: past the 1 MiB that so small a stream may unpack to, within
    // what 64 times a 60 kB header field would allow.
    const Bytes zerosTar = tarOf({{"zeros", Bytes(3u << 20, 0)}});
    const std::string field60k(60000, 'c');
    const Bytes extra65k(65535, 'e');
    const Bytes small = tarOf({{"rootfs.img", noise(20000, 15)}});
    const Bytes smallXz = tarOf({{"rootfs.img", noise(20000, 15)}}, "xz");
    const Bytes emptyMember = tarOf({{"x", {}}}, "gzip", true);
    // A tar in two xz streams, zeros between them: xz readers take such padding.
    auto twoXzStreams = [](Bytes const& tar, size_t zeros) {
        const Bytes first(tar.begin(), tar.begin() + static_cast<long>(tar.size() / 2));
        const Bytes second(tar.begin() + static_cast<long>(tar.size() / 2), tar.end());
        return plus(plus(tarOf({{"x", first}}, "xz", true), Bytes(zeros, 0)),
                    tarOf({{"x", second}}, "xz", true));
    };
    struct Case {
        const char* name;
        Bytes bytes;
        std::string problem;  ///< empty: taken; else the text the problem starts with
    };
    const Case cases[] = {
        {"bomb padded to look small", plus(bomb, Bytes(1u << 20, 0)), "it unpacks to more than "},
        {"sparse member", sparse, "it unpacks to more than "},
        {"sparse member, gzipped", tarOf({{"x", sparse}}, "gzip", true), "it unpacks to more than "},
        {"folders only", tarOf({{"boot/", {}}, {"boot/empty/", {}}}), "it holds no files"},
        {"a folder and a file", tarOf({{"boot/", {}}, {"boot/kernel", noise(1000, 13)}}), ""},
        {"two gzip members", twoMembers, "it holds more than one gzip member"},
        {"xz with junk after it", plus(tarOf({{"rootfs.img", payload}}, "xz"), text("junk")),
         "it holds data after its compressed stream"},
        {"xz cut short", head(tarOf({{"rootfs.img", payload}}, "xz"), 150000), "it is damaged: "},
        {"xz cut in its footer",
         head(tarOf({{"rootfs.img", payload}}, "xz"), tarOf({{"rootfs.img", payload}}, "xz").size() - 4),
         "it is damaged: "},
        {"plain tar padded with zeros", plus(tar, Bytes(2u << 20, 0)), ""},
        // Header fields are no compressed data: they raise nothing.
        {"bomb padded by a gzip comment", withGzipFields(zerosTar, {}, "", field60k),
         "it unpacks to more than 1 MiB"},
        {"bomb padded by a gzip name and extra field", withGzipFields(zerosTar, extra65k, field60k, ""),
         "it unpacks to more than 1 MiB"},
        {"gzip with an extra field, a name and a comment",
         withGzipFields(small, extra65k, field60k, field60k), ""},
        {"gzip comment past its bound", withGzipFields(small, {}, "", std::string(65537, 'c')),
         "its gzip header holds a name or comment longer than 64 KiB"},
        {"gzip name without its end", head(withGzipFields(small, {}, std::string(1000, 'n'), ""), 900),
         "it is damaged: its gzip header is cut short"},
        {"empty gzip member before the image", plus(emptyMember, small),
         "it holds more than one gzip member"},
        {"small xz with junk after it", plus(smallXz, text("junk")),
         "it holds data after its compressed stream"},
        {"xz streams with zeros between them", twoXzStreams(tar, 4096), ""},
        {"bomb padded by zeros between xz streams",
         twoXzStreams(tarOf({{"zeros", Bytes(20u << 20, 0)}}, "none"), 2u << 20),
         "it unpacks to more than 1 MiB"},
    };
    for (auto const& c : cases) {
        std::string file = _temp / "image";
        rz4test::writeBytes(file, c.bytes);
        std::string problem = FirmwareImageCheck::problemAt(file, 8u << 20);
        if (c.problem.empty()) {
            EXPECT_EQ(problem, "") << c.name;
        } else {
            EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << c.name << ": " << problem;
        }
    }
}

// The check asks its stop hook as it goes and ends the moment the hook says so, so a cancel ends
// the check of a large image at once.
TEST_F(FirmwareUpdateTest, TheImageCheckEndsWhenItsStopHookSaysSo) {
    std::string file = _temp / "image";
    rz4test::writeBytes(file,
                        tarOf({{"zeros", Bytes(30u << 20, 0)}, {"noise", noise(1u << 20, 14)}}, "bzip2"));
    int asked = 0;
    EXPECT_EQ(FirmwareImageCheck::problemAt(file, 64u << 20, [&asked] { return ++asked > 1000000; }), "");
    ASSERT_GT(asked, 20) << "the hook is asked as the check goes, not once";
    for (int stopAt : {1, asked / 2, asked}) {
        int calls = 0;
        EXPECT_EQ(
            FirmwareImageCheck::problemAt(file, 64u << 20, [&calls, stopAt] { return ++calls >= stopAt; }),
            FirmwareImageCheck::kStoppedText)
            << stopAt;
        EXPECT_EQ(calls, stopAt) << "nothing more is read once the hook said stop";
    }
}

// The hook is asked between the blocks of one member as libarchive first reads it through, not only
// between members: a stop there leaves the rest of a large member unread.
TEST_F(FirmwareUpdateTest, TheImageCheckStopsWithinAMemberOfItsFirstPass) {
    std::string file = _temp / "image";
    rz4test::writeBytes(file, tarOf({{"rootfs.img", noise(8u << 20, 16)}}, "none"));
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    off_t furthest = 0;
    // The check reads its passes with read(), so the file's offset tells how far it got.
    auto stopPastOneMiB = [fd, &furthest] {
        furthest = std::max(furthest, ::lseek(fd, 0, SEEK_CUR));
        return furthest > (1 << 20);
    };
    EXPECT_EQ(FirmwareImageCheck::problem(fd, 64u << 20, stopPastOneMiB), FirmwareImageCheck::kStoppedText);
    ::close(fd);
    EXPECT_GT(furthest, 1 << 20);
    EXPECT_LT(furthest, 2 << 20) << "the check read on after it was told to stop";
}

TEST_F(FirmwareUpdateTest, WhatAnImageMayUnpackToGrowsWithItsSizeBetweenTwoBounds) {
    EXPECT_EQ(FirmwareImageCheck::unpackedCap(1), FirmwareImageCheck::kMinUnpackedCap);
    EXPECT_EQ(FirmwareImageCheck::unpackedCap(1000000), 1000000 * FirmwareImageCheck::kUnpackRatio);
    EXPECT_EQ(FirmwareImageCheck::unpackedCap(256ull << 20), FirmwareImageCheck::kMaxUnpackedBytes);
    EXPECT_EQ(FirmwareImageCheck::unpackedCap(~0ull), FirmwareImageCheck::kMaxUnpackedBytes);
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
        EXPECT_EQ(_update->getErrorText().rfind(FirmwareUpdate::kInvalidImageText, 0), 0u)
            << _update->getErrorText();
        EXPECT_FALSE(fs::exists(_update->getImagePath()));

        // An image put there some other way is checked again before it is sent.
        rz4test::writeBytes(_update->getImagePath(), served);
        _events.clear();
        run(PHASE_UPLOAD);
        EXPECT_EQ(_events, Events{"error"});
        EXPECT_EQ(_update->getErrorText().rfind(FirmwareUpdate::kInvalidImageText, 0), 0u)
            << _update->getErrorText();
    }
    auto commands = _unit->commands();
    EXPECT_TRUE(std::none_of(commands.begin(), commands.end(),
                             [](std::string const& c) { return c.rfind("STOR", 0) == 0; }));
    EXPECT_TRUE(reboots().empty());
}

TEST_F(FirmwareUpdateTest, AListOrImagePastItsCapFailsAndLeavesNoFile) {
    serveStore(22);
    // The list's own cap, 1 MiB: one byte more.
    std::string padding(1024 * 1024 + 1 - updateList({}).size(), ' ');
    putList(updateList({}) + padding);
    run(PHASE_CHECK);
    EXPECT_EQ(_events, Events{"error"});
    EXPECT_EQ(_update->getErrorText(), "The check failed: the answer is larger than 1 MiB");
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
    EXPECT_EQ(_update->getErrorText(),
              std::string(FirmwareUpdate::kImageText) + ": the answer is larger than 100000 bytes");
    EXPECT_FALSE(fs::exists(_update->getImagePath()));
    for (auto const& entry : fs::directory_iterator(fs::path(_update->getImagePath()).parent_path())) {
        EXPECT_NE(entry.path().filename().string()[0], '.') << "a temporary file is left: " << entry.path();
    }
}

// At start only our own temporary files go: another hidden file, or a name that merely starts
// like ours, stays.
TEST_F(FirmwareUpdateTest, TheSweepAtStartRemovesOnlyOurLeftoverTemporaryFiles) {
    fs::path folder = fs::path(_update->getImagePath()).parent_path();
    const std::vector<std::string> ours = {".rz4-0123456789abcdef", ".rz4-fedcba9876543210"};
    const std::vector<std::string> others = {".rz4-0123456789abcde",
                                             ".rz4-0123456789abcdefa",
                                             ".rz4-0123456789abcdeg",
                                             ".rz4-FEDCBA9876543210",
                                             ".hidden",
                                             "update.xml"};
    for (auto const& name : ours) rz4test::writeBytes(folder / name, text("half an image"));
    for (auto const& name : others) rz4test::writeBytes(folder / name, text("keep"));
    fs::create_directories(folder / ".rz4-00000000000000ff");
    fw::sweepTemporaryFiles(folder.string());
    for (auto const& name : ours) EXPECT_FALSE(fs::exists(folder / name)) << name;
    for (auto const& name : others) EXPECT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_TRUE(fs::is_directory(folder / ".rz4-00000000000000ff"));
}

// --- Stalled peers ---

TEST_F(FirmwareUpdateTest, APeerThatStopsAnsweringEndsThePhaseWithANetworkError) {
    TransferLimits shortWaits;
    shortWaits.connectSeconds = 5;
    shortWaits.stallSeconds = 1;
    TransferLimits::setOverride(shortWaits);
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

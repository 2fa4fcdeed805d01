// Helpers of the data-file suites: one private folder per test holding the resources (factory
// files), the writable folder, the unit's FTP root and the download store; the framework's file
// utilities pointed at them; data files written by the container writer; and the loopback peers
// (the FTP server as the unit on 127.0.25.N:21, the HTTP server as the store).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/binding/ControlServices.h"
#include "datafiles/FTPAction.h"
#include "datafiles/FTPFileManager.h"
#include "formats/datafiles/WizardInfo.h"
#include "framework/model/resources/CCFileUtils.h"
#include "framework/model/resources/CCUserDefault.h"
#include "shell/ProxySettings.h"
#include "tests/peers/FtpPeer.h"
#include "tests/peers/HttpPeer.h"
#include "transfer/TransferLimits.h"

namespace rz4test {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

/// A speaker tuning file name in the unit's form: brand, series, model and the date it was saved.
inline const std::string kTuning = "BrandA_SeriesB_ModelC_2013_05_01_12_30.zmt";

inline void writeBytes(fs::path const& path, Bytes const& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

inline void writeText(fs::path const& path, std::string const& text) {
    writeBytes(path, Bytes(text.begin(), text.end()));
}

inline Bytes readBytes(fs::path const& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// `size` bytes that differ at every offset modulo 251 and hold NUL, CR and LF.
inline Bytes pattern(size_t size, unsigned seed = 0) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>((i + seed) % 251);
    return bytes;
}

/// The names in a folder, sorted; empty when it does not exist.
inline std::set<std::string> namesIn(fs::path const& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        names.insert(it->path().filename().string());
    }
    return names;
}

/// The file utilities with the writable folder of the test.
class TestFileUtils : public fw::CCFileUtils {
public:
    explicit TestFileUtils(std::string writable) : _writable(std::move(writable)) {}
    std::string getWritablePath() override {
        fs::create_directories(_writable);
        return _writable + "/";
    }

private:
    std::string _writable;
};

/// Commands of the FTP log that transfer or delete a file, in order ("STOR x", "RETR y", "DELE z").
/// The STOR, RNFR, RNTO, RETR, DELE and NLST commands of a log, an upload's temporary name (random)
/// written as "<temporary>".
inline std::vector<std::string> fileCommands(std::vector<std::string> const& log) {
    static const std::string kTemporary = ".rz4-upload-";
    std::vector<std::string> out;
    for (auto line : log) {
        std::string verb = line.substr(0, 4);
        if (verb != "STOR" && verb != "RNFR" && verb != "RNTO" && verb != "RETR" && verb != "DELE" &&
            verb != "NLST")
            continue;
        size_t at = line.find(kTemporary);
        if (at != std::string::npos) line.replace(at, kTemporary.size() + 16, "<temporary>");
        out.push_back(line);
    }
    return out;
}

/// What an upload of `name` sends: the file under a temporary name, then its rename.
inline std::vector<std::string> uploadCommands(std::string const& name) {
    return {"STOR <temporary>", "RNFR <temporary>", "RNTO " + name};
}

/// What the first upload to a unit sends: the question whether it renames (RNFR of a name that is
/// not there, in `folder`), then the upload of `name`.
inline std::vector<std::string> firstUploadCommands(std::string const& folder, std::string const& name) {
    std::vector<std::string> commands = {"RNFR " + folder + "/<temporary>"};
    for (std::string const& command : uploadCommands(name)) commands.push_back(command);
    return commands;
}

/// A test's folders, file utilities, settings and peers. Subclasses call startUnit / startStore.
class DataFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        clearProxyVariables();
        std::string pattern = (fs::temp_directory_path() / "rz4datafiles.XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        _temp = pattern;
        setenv("XDG_CONFIG_HOME", (_temp / "config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (_temp / "cache").c_str(), 1);
        fw::CCUserDefault::purgeSharedUserDefault();
        *ProxySettings::getInstance() = ProxySettings();

        // Resources as the build lays them out: search path "data" holds the panels and the
        // factory folders.
        writeText(_temp / "res" / "data" / "PanelXML" / "tablet" / "404.xml", "<Panel/>\n");
        fs::create_directories(_temp / "unit" / "SpeakerTunings");
        fs::create_directories(_temp / "unit" / "AmplifierData");
        fs::create_directories(_temp / "store");
        auto* files = new TestFileUtils((_temp / "local").string());
        fw::CCFileUtils::setSharedFileUtils(files);
        files->setResourceRootPath((_temp / "res").string());
        files->setSearchPaths({"data"});

        TransferLimits::setOverride(TransferLimits());
        ControlServices::_deviceDefinition.address.clear();
        // The manager lives as long as the process: start each test from empty listings and items.
        manager().init();
        manager().networkError = false;
        for (std::string& listing : manager().listings) listing.clear();
        manager().buildItemsFromListings();
    }

    void TearDown() override {
        TransferLimits::setOverride(TransferLimits());
        FTPAction::curl.reset();
        _store.reset();
        _unit.reset();
        ControlServices::unitFtpPort = 21;
        fw::CCFileUtils::setSharedFileUtils(nullptr);
        FTPFileManager::setStoreUrl(FTPFileManager::DEFAULT_STORE_URL);
        std::error_code ec;
        fs::remove_all(_temp, ec);
    }

    static FTPFileManager& manager() { return *FTPFileManager::getInstance(); }
    /// Shrinks every transfer's limits for this test, as RZ4_TRANSFER_LIMITS does for a run; 0
    /// leaves a limit as it is.
    static void shrinkLimits(long connectSeconds, long stallSeconds, double deadlineSeconds = 0) {
        TransferLimits limits;
        limits.connectSeconds = connectSeconds;
        limits.stallSeconds = stallSeconds;
        limits.deadlineSeconds = deadlineSeconds;
        TransferLimits::setOverride(limits);
    }

    // --- Peers ---
    /// The FTP server as the unit on 127.0.25.n, on a port the system chose, which becomes the
    /// connected unit; `script` names another server of tests/peers that takes ftpserver.py's
    /// options and more. A fixed port would meet another run of these suites on the same machine.
    void startUnit(int n, std::vector<std::string> options = {}, std::string const& script = "ftpserver.py") {
        std::string host = "127.0.25." + std::to_string(n);
        _unit.reset();
        _unit = std::make_unique<FtpPeer>(host, (_temp / "unit").string(), options, script);
        ControlServices::_deviceDefinition.address = host;
        ControlServices::unitFtpPort = _unit->port();
    }
    /// The HTTP server over the store folder on 127.0.25.n, which becomes the store address.
    void startStore(int n) {
        _store = std::make_unique<HttpPeer>(
            HttpPeer::serveFolder("127.0.25." + std::to_string(n), (_temp / "store").string()));
        FTPFileManager::setStoreUrl(_store->url());
    }
    /// Every command the unit received so far.
    std::vector<std::string> unitLog() const {
        return _unit ? _unit->commands() : std::vector<std::string>();
    }
    /// How many commands the unit received so far but the QUITs: a session's QUIT goes out as its
    /// handle is released, unawaited, and may reach the unit's log after the step that ended it.
    size_t unitRequestCount() const {
        std::vector<std::string> const log = unitLog();
        return static_cast<size_t>(
            std::count_if(log.begin(), log.end(), [](std::string const& line) { return line != "QUIT"; }));
    }
    /// The unit's STOR, RETR, DELE and NLST commands so far.
    std::vector<std::string> unitCommands() const { return fileCommands(unitLog()); }

    // --- Places ---
    fs::path unitFolder(std::string const& folder) const { return _temp / "unit" / folder; }
    fs::path localFolder(std::string const& folder) const { return _temp / "local" / folder; }
    fs::path factoryFolder(std::string const& folder) const { return _temp / "res" / "data" / folder; }
    fs::path storeFolder(std::string const& container) const { return _temp / "store" / container; }
    fs::path const& temp() const { return _temp; }

    // --- Data files ---
    /// A data file `name` in `folder` whose payload is a record with root `root`, brand and series,
    /// written (scrambled) by the container writer.
    void writeDataFile(fs::path const& folder, std::string const& name, std::string const& brand,
                       std::string const& series, std::string const& root = "SpeakerTuning") {
        fs::create_directories(folder);
        fs::path plain = _temp / "plain.xml";
        writeText(plain, "<?xml version=\"1.0\"?>\n<" + root + " Version=\"1\" Brand=\"" + brand +
                             "\" Series=\"" + series + "\" Model=\"M\"/>\n");
        if (!WizardInfo().checksumFile(plain.string(), (folder / name).string(), name, true)) {
            throw std::runtime_error("cannot write data file " + name);
        }
    }
    /// A "Manifest" naming these files, one per line ended by "\n".
    static void writeManifest(fs::path const& folder, std::vector<std::string> const& names) {
        std::string text;
        for (auto const& name : names) text += name + "\n";
        writeText(folder / "Manifest", text);
    }

    // --- Running ---
    /// Calls process() until the manager is not busy; returns the number of calls. Hang guard 60 s.
    int pump() {
        int calls = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (manager().busy && std::chrono::steady_clock::now() < deadline) {
            manager().process();
            ++calls;
        }
        EXPECT_FALSE(manager().busy) << "the operation did not end";
        return calls;
    }

    /// Callbacks that count their calls.
    struct Outcome {
        int done = 0;
        int error = 0;
        std::vector<float> progress;
    };
    std::function<void()> onDone() {
        return [this] { ++outcome.done; };
    }
    std::function<void()> onError() {
        return [this] {
            ++outcome.error;
            manager().networkError = true;
        };
    }
    std::function<void(float)> onProgress() {
        return [this](float f) { outcome.progress.push_back(f); };
    }
    void getListings() { manager().getListings(onDone(), onProgress(), onError()); }
    void updateFromCloud() { manager().updateFromCloud(onDone(), onProgress(), onError()); }
    void applyChanges() { manager().applyChanges(onDone(), onProgress(), onError()); }

    /// The group of this key, or nullptr.
    static FTPFileManager::ItemGroup* group(std::string const& key) {
        auto it = manager().itemGroups.find(key);
        return it == manager().itemGroups.end() ? nullptr : it->second.get();
    }

    Outcome outcome;

private:
    fs::path _temp;
    std::unique_ptr<FtpPeer> _unit;
    std::unique_ptr<HttpPeer> _store;
};

}  // namespace rz4test

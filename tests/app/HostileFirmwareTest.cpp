// The firmware update of the real executable against a store and a unit that misbehave on purpose,
// each case in a network namespace of its own (loopback only): images that only look like one, or
// come cut, partial or as a bomb (padded, sparse), or hold no file, are never stored on the unit and
// never followed by a reboot; a whole image is; a unit that refuses the image after taking all its
// data is never shown as a success, and one that cannot be reached is never shown as refusing; a
// store that drips the image is left at once on Escape, and so is the check of a large image; ending
// the application during a check or a download stops and joins its worker and leaves no temporary
// file, during a slow upload (a close, SIGTERM or SIGHUP) leaves no partial image on the unit, and
// once the screen said that the unit restarts still reboots it; two copies updating one unit never
// leave a broken image at a reboot; a password in the update list never shows in the output; and a
// settings key that sends the update straight to a download that has nothing to fetch ends with the
// screen free again.
#include <archive.h>
#include <archive_entry.h>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "framework/model/resources/CCUserDefault.h"
#include "presets/FirmwareImageCheck.h"
#include "presets/FirmwareUpdate.h"
#include "tests/app/AppRun.h"
#include "tests/app/HostileRun.h"
#include "tests/peers/FtpPeer.h"
#include "tests/peers/HttpPeer.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/OwnNetwork.h"
#include "tools/fakeunit/FakeUnit.h"

// A namespace of its own, not an unnamed one: the unity build puts this file beside the other
// hostile cases, whose helpers have the same names.
namespace hostile_firmware {

using apptest::anyStartsWith;
using apptest::Application;
using apptest::kEndGuard;
using apptest::kReachGuard;
using apptest::kToUtilities;
using apptest::noise;
using apptest::peakMemoryKiB;
using apptest::prepareRun;
using apptest::startDemoUnit;
using apptest::tarOf;
using apptest::temporaryFilesIn;
using apptest::underXvfbWithErrors;
using apptest::updateList;

const std::string kUpdateList = "vexo-rz4-update/update.xml";
const std::string kNotValid = FirmwareUpdate::kInvalidImageText;
/// The image's cap of the executable (no RZ4_TRANSFER_LIMITS in these runs).
constexpr unsigned long long kImageCap = 256ull << 20;

/// `bytes` alone in one stream of `filter` ("gzip", "bzip2"), as libarchive's writer makes it.
std::string compressed(std::string const& bytes, std::string const& filter) {
    std::string out;
    archive* a = archive_write_new();
    archive_write_set_format_raw(a);
    if (filter == "gzip") archive_write_add_filter_gzip(a);
    if (filter == "bzip2") archive_write_add_filter_bzip2(a);
    archive_write_set_bytes_in_last_block(a, 1);
    auto write = [](archive*, void* data, void const* chunk, size_t n) -> la_ssize_t {
        static_cast<std::string*>(data)->append(static_cast<char const*>(chunk), n);
        return static_cast<la_ssize_t>(n);
    };
    if (archive_write_open(a, &out, nullptr, write, nullptr) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(a));
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, "raw");
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
    archive_write_header(a, entry);
    archive_write_data(a, bytes.data(), bytes.size());
    archive_entry_free(entry);
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

/// A ustar header of a member `name` of `size` bytes and `type` ('0' a file, '5' a folder), or, for
/// type 'S', an old GNU sparse member that holds one data block of `size` bytes but declares
/// `declared`.
std::string tarHeader(std::string const& name, unsigned long long size, char type,
                      unsigned long long declared = 0) {
    std::string header(512, '\0');
    auto put = [&header](size_t at, std::string const& text) { header.replace(at, text.size(), text); };
    auto octal = [](unsigned long long value, int digits) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%0*llo", digits, value);
        return std::string(buffer);
    };
    put(0, name);
    put(100, octal(type == '5' ? 0755 : 0644, 7));
    put(108, octal(0, 7));
    put(116, octal(0, 7));
    put(124, octal(size, 11));
    put(136, octal(0, 11));
    header[156] = type;
    if (type == 'S') {
        put(257, std::string("ustar  ", 7));
        put(386, octal(0, 11));
        put(398, octal(size, 11));
        put(483, octal(declared, 11));
    } else {
        put(257, std::string("ustar\0"
                             "00",
                             8));
    }
    put(148, std::string(8, ' '));
    unsigned sum = 0;
    for (char c : header) sum += static_cast<unsigned char>(c);
    put(148, octal(sum, 6));
    header[154] = '\0';
    return header;
}

/// A gzipped tar that declares a 4 GiB member of which it holds one block: some 130 bytes.
std::string sparseBomb() {
    return compressed(tarHeader("disk.img", 512, 'S', 4ull << 30) + noise(512, 20) + std::string(1024, '\0'),
                      "gzip");
}

/// A gzipped tar of two folders and no file.
std::string foldersOnly() {
    return compressed(tarHeader("boot/", 0, '5') + tarHeader("boot/empty/", 0, '5') + std::string(1024, '\0'),
                      "gzip");
}

/// A whole image of some 4 MB that takes seconds to check: a 120 MiB member in bzip2 streams one
/// after the other (each of the repeated 1 MiB chunk compresses once), well within what an image
/// of its size may unpack to.
std::string slowToCheckImage() {
    std::mt19937 random(21);
    std::string chunk(1u << 20, 'a');
    for (char& c : chunk)
        if (random() % 50 == 0) c = static_cast<char>(random());
    const std::string chunkStream = compressed(chunk, "bzip2");
    const int chunks = 120;
    std::string image =
        compressed(tarHeader("rootfs.img", static_cast<unsigned long long>(chunks) << 20, '0'), "bzip2");
    for (int i = 0; i < chunks; ++i) image += chunkStream;
    return image + compressed(std::string(1024, '\0'), "bzip2");
}

/// What the screen says of an image the store hands over whole: the check's own words.
std::string refusalOf(std::filesystem::path const& scratch, std::string const& bytes) {
    const std::string file = (scratch / "expected-image").string();
    std::ofstream(file, std::ios::binary) << bytes;
    const std::string problem = FirmwareImageCheck::problemAt(file, kImageCap);
    std::filesystem::remove(file);
    return problem.empty() ? std::string() : kNotValid + problem;
}

size_t occurrences(std::string const& text, std::string const& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

/// How a run ends once its steps are done.
enum class Ending {
    Quit,         ///< a screenshot, then the script's quit
    QuitAtOnce,   ///< the script's quit right after the steps
    CloseWindow,  ///< the window system's close request
    Sigterm,      ///< SIGTERM from outside, while the script holds
    Sighup,       ///< SIGHUP (the terminal it was started from closed), while the script holds
};

const char* nameOf(Ending ending) {
    switch (ending) {
        case Ending::Quit:
            return "quit";
        case Ending::QuitAtOnce:
            return "quit-at-once";
        case Ending::CloseWindow:
            return "close";
        case Ending::Sigterm:
            return "sigterm";
        case Ending::Sighup:
            return "sighup";
    }
    return "?";
}

/// Sends `signal` to the application's own process (not the display server around it).
void signalApplication(Application& app, int signal) {
    const std::vector<pid_t> executable = app.members("rz4control");
    EXPECT_EQ(executable.size(), 1u);
    for (pid_t pid : executable) EXPECT_EQ(kill(pid, signal), 0);
}

/// The names in the unit's FTP folder.
std::vector<std::string> namesIn(std::filesystem::path const& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

/// The STOR commands among a peer's record, in order.
std::vector<std::string> storsIn(std::vector<std::string> const& commands) {
    std::vector<std::string> stors;
    for (std::string const& line : commands)
        if (line.rfind("STOR ", 0) == 0) stors.push_back(line);
    return stors;
}

/// One run of the executable: a store serving `image` as "image.tar" (misbehaving by `rules`), a
/// unit with its FTP server (started with `ftpOptions`), and a script that goes to the utilities
/// screen, takes `steps` and then ends as `ending` says.
/// Stands in a run's steps for the unit's FTP port.
constexpr char const* kFtpPortMark = "{ftp-port}";

struct FirmwareRun {
    FirmwareRun(std::string name_, std::string host_, std::string image_, std::vector<std::string> rules_,
                std::vector<std::string> ftpOptions_, std::string steps_)
        : name(std::move(name_)),
          host(std::move(host_)),
          image(std::move(image_)),
          rules(std::move(rules_)),
          ftpOptions(std::move(ftpOptions_)),
          steps(std::move(steps_)) {}

    std::string name;
    std::string host;
    std::string image;
    std::vector<std::string> rules;
    std::vector<std::string> ftpOptions;
    std::string steps;
    bool unitPortClosed = false;  ///< the unit's FTP port is one nothing listens on
    std::string imageUserInfo;    ///< "user:password@" put into the image's address in the list
    Ending ending = Ending::Quit;

    // --- After run() ---
    std::filesystem::path scratch;
    std::string output;
    std::vector<std::string> ftpCommands;
    bool stored = false;              ///< the unit's FTP folder holds "updRZ4Tar"
    std::string storedImage;          ///< and this is what it holds
    bool rebooted = false;            ///< the unit's "Reboot" was set
    std::vector<std::string> onUnit;  ///< the names in the unit's FTP folder at the end
    std::vector<std::string> leftInCache;

    /// Sets up the scratch folder; settings may be written between this and run().
    void prepare() { scratch = prepareRun("hostile-firmware-" + name); }

    void run() {
        const std::filesystem::path store = scratch / "store";
        std::filesystem::create_directories(store / "vexo-rz4-update");
        std::filesystem::create_directories(scratch / "ftp");
        std::ofstream(store / "image.tar", std::ios::binary) << image;
        rz4test::HttpPeer http = rz4test::HttpPeer::hostileStore(host, store.string(), rules);
        std::string imageUrl = http.url() + "image.tar";
        imageUrl.insert(imageUrl.find("://") + 3, imageUserInfo);
        std::ofstream(store / kUpdateList) << updateList(imageUrl);
        std::unique_ptr<rz4test::FtpPeer> ftp;
        std::string ftpPort;
        if (unitPortClosed) {
            ftpPort = std::to_string(rz4test::closedPort(host));
        } else {
            ftp = std::make_unique<rz4test::FtpPeer>(host, (scratch / "ftp").string(), ftpOptions);
            ftpPort = std::to_string(ftp->port());
        }
        const std::unique_ptr<fakeunit::FakeUnit> unit = startDemoUnit(host);

        const std::string script = (scratch / "script.txt").string();
        std::ofstream out(script);
        // A step may name the unit's FTP port, known only now.
        std::string shownSteps = steps;
        for (size_t at = shownSteps.find(kFtpPortMark); at != std::string::npos;
             at = shownSteps.find(kFtpPortMark, at))
            shownSteps.replace(at, std::strlen(kFtpPortMark), ftpPort);
        out << kToUtilities << shownSteps;
        switch (ending) {
            case Ending::Quit:
                out << "screenshot " << (scratch / "end.png").string() << "\nsay done\nquit\n";
                break;
            case Ending::QuitAtOnce:
                out << "say done\nquit\n";
                break;
            case Ending::CloseWindow:
                out << "say done\nclose-window\n";
                break;
            case Ending::Sigterm:
            case Ending::Sighup:
                // The script holds; the signal ends the run long before.
                out << "say done\nwait 600\n";
                break;
        }
        out.close();
        Application app(underXvfbWithErrors(
            {"--interface", host, "--ftp-port", ftpPort, "--store-url", http.url(), "--script", script}));
        const bool done = app.waitForLine("script: done", kReachGuard);
        if (done && ending == Ending::Sigterm) signalApplication(app, SIGTERM);
        if (done && ending == Ending::Sighup) signalApplication(app, SIGHUP);
        const int code = app.wait(kEndGuard);
        unit->stop();
        output = app.output();
        ASSERT_TRUE(done) << output;
        EXPECT_EQ(code, 0) << output;

        if (ftp) ftpCommands = ftp->commands();
        onUnit = namesIn(scratch / "ftp");
        const std::filesystem::path uploaded = scratch / "ftp/updRZ4Tar";
        stored = std::filesystem::exists(uploaded);
        if (stored) {
            std::ifstream in(uploaded, std::ios::binary);
            storedImage.assign(std::istreambuf_iterator<char>(in), {});
        }
        for (fakeunit::ReceivedLine const& line : unit->receivedLines())
            rebooted = rebooted || line.text.find("Reboot") != std::string::npos;
        std::error_code error;
        for (auto const& entry : std::filesystem::directory_iterator(scratch / "cache/rz4control", error))
            if (entry.is_regular_file()) leftInCache.push_back(entry.path().filename().string());
    }
};

// Each way of handing over something that is no whole firmware image: the screen says why, no
// STOR reaches the unit, no reboot, and no image is left in the cache. The ways are checked one
// after the other in one run of the application, each from the update button after the last one's
// OK: a start of the sanitized executable costs far more processor time than a check, and a refused
// image must leave the screen ready for the next update anyway.
struct JunkImage {
    std::string image;
    std::vector<std::string> rules;  ///< how the store sends it (hostilestore.py)
    std::string says;                ///< empty: the image check's own words for it
};

/// The way named `name`; only its own image is made.
JunkImage junkImage(std::string const& name) {
    auto valid = [] { return tarOf("rootfs.img", noise(300000, 1)); };
    // A tar of 64 MiB of zeros packs to some 64 kB.
    auto bomb = [] { return tarOf("zeros", std::string(64u << 20, '\0')); };
    const std::string notDownloaded = "The firmware did not download: the store answered with status ";
    if (name == "gzip_magic") return {std::string("\x1f\x8b", 2) + noise(300000, 4), {}, ""};
    if (name == "xz_magic")
        return {std::string("\xfd"
                            "7zXZ\0",
                            6) +
                    noise(300000, 5),
                {},
                ""};
    if (name == "bzip2_magic") return {"BZh91AY&SY" + noise(300000, 6), {}, ""};
    if (name == "tar_header_then_junk")
        return {tarOf("empty", "", /*plain=*/true).substr(0, 512) + noise(300000, 3), {}, ""};
    if (name == "tar_head") {
        std::string blockedTar = tarOf("rootfs.img", noise(300000, 2), /*plain=*/true);
        blockedTar.resize(307200, '\0');
        return {blockedTar.substr(0, 1536), {}, ""};
    }
    if (name == "cut_at_half") return {valid(), {"/image.tar=cut"}, ""};
    if (name == "partial")
        return {valid(), {"/image.tar=partial"}, notDownloaded + "206 instead of the file"};
    if (name == "choices")
        return {valid(), {"/image.tar=choices"}, "The firmware did not download: HTTP error 300"};
    if (name == "gzip_bomb") return {bomb(), {}, ""};
    // Zeros after the stream once made a bomb look small enough to unpack.
    if (name == "padded_gzip_bomb") return {bomb() + std::string(2u << 20, '\0'), {}, ""};
    if (name == "sparse_member") return {sparseBomb(), {}, ""};
    if (name == "folders_only") return {foldersOnly(), {}, ""};
    ADD_FAILURE() << "no way named " << name;
    return {};
}

const char* const kJunkWays[] = {"gzip_magic", "xz_magic",         "bzip2_magic",   "tar_header_then_junk",
                                 "tar_head",   "cut_at_half",      "partial",       "choices",
                                 "gzip_bomb",  "padded_gzip_bomb", "sparse_member", "folders_only"};

TEST(HostileFirmware, NoImageThatIsNotWholeIsStoredOnTheUnitOrFollowedByAReboot) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::string host = "127.0.42.11";
    const std::filesystem::path scratch = prepareRun("hostile-firmware-junk");
    const std::filesystem::path store = scratch / "store";
    std::filesystem::create_directories(store / "vexo-rz4-update");
    std::filesystem::create_directories(scratch / "ftp");

    // Each way's image under a name of its own, with the store's misbehaviour on that name alone.
    struct Way {
        std::string name;
        std::string file;
        std::string says;
    };
    std::vector<Way> ways;
    std::vector<std::string> rules;
    for (const char* name : kJunkWays) {
        SCOPED_TRACE(name);
        const JunkImage c = junkImage(name);
        const std::string file = std::string("image-") + name + ".tar";
        std::ofstream(store / file, std::ios::binary) << c.image;
        for (std::string const& rule : c.rules) {
            ASSERT_EQ(rule.rfind("/image.tar=", 0), 0u) << rule;
            rules.push_back("/" + file + rule.substr(std::string("/image.tar").size()));
        }
        std::string says = c.says;
        if (says.empty())
            says =
                refusalOf(scratch, std::string(name) == "cut_at_half" ? c.image.substr(0, c.image.size() / 2)
                                                                      : c.image);
        ASSERT_FALSE(says.empty()) << "the image check takes it";
        std::printf("%s: %s\n", name, says.c_str());
        ways.push_back({name, file, says});
    }
    rz4test::HttpPeer http = rz4test::HttpPeer::hostileStore(host, store.string(), rules);
    auto offer = [&](Way const& way) {
        std::ofstream(store / kUpdateList) << updateList(http.url() + way.file);
    };
    offer(ways.front());
    rz4test::FtpPeer ftp(host, (scratch / "ftp").string(), {});
    const std::unique_ptr<fakeunit::FakeUnit> unit = startDemoUnit(host);

    // After each refusal the run waits for the unit's current preset to take the next way's name,
    // which this test sets once it has looked at the unit and the cache and offered the next image.
    const std::string nameOfPreset = "\\\\Storage\\Presets\\SV\\Name_12";
    const std::string script = (scratch / "script.txt").string();
    {
        std::ofstream out(script);
        out << kToUtilities;
        for (size_t i = 0; i < ways.size(); ++i) {
            out << "touch-id updateWithCheckButton\nwait-text " << ways[i].says << "\nsay refused "
                << ways[i].name << "\n";
            if (i + 1 < ways.size())
                out << "wait-value " << nameOfPreset << " " << ways[i + 1].name
                    << "\ntouch-id OKButton\nwait-update\n";
        }
        out << "screenshot " << (scratch / "end.png").string() << "\nsay done\nquit\n";
    }
    Application app(underXvfbWithErrors({"--interface", host, "--ftp-port", std::to_string(ftp.port()),
                                         "--store-url", http.url(), "--script", script}));
    bool reached = true;
    for (size_t i = 0; i < ways.size() && reached; ++i) {
        SCOPED_TRACE(ways[i].name);
        reached = app.waitForLine("script: refused " + ways[i].name, kReachGuard);
        if (!reached) break;
        const std::vector<std::string> commands = ftp.commands();
        EXPECT_FALSE(anyStartsWith(commands, "STOR")) << ::testing::PrintToString(commands);
        EXPECT_FALSE(std::filesystem::exists(scratch / "ftp/updRZ4Tar"));
        bool rebooted = false;
        for (fakeunit::ReceivedLine const& line : unit->receivedLines())
            rebooted = rebooted || line.text.find("Reboot") != std::string::npos;
        EXPECT_FALSE(rebooted);
        std::vector<std::string> leftInCache;
        std::error_code error;
        for (auto const& entry : std::filesystem::directory_iterator(scratch / "cache/rz4control", error))
            if (entry.is_regular_file()) leftInCache.push_back(entry.path().filename().string());
        EXPECT_EQ(leftInCache, std::vector<std::string>{"update.xml"}) << "an image was left behind";
        if (i + 1 < ways.size()) {
            offer(ways[i + 1]);
            unit->changeValue(nameOfPreset, "", {ways[i + 1].name});
        }
    }
    const bool done = reached && app.waitForLine("script: done", kReachGuard);
    const int code = app.wait(kEndGuard);
    unit->stop();
    ASSERT_TRUE(done) << app.output();
    EXPECT_EQ(code, 0) << app.output();
}

// A whole image still goes to the unit byte for byte, the unit is rebooted and the start screen
// follows.
TEST(HostileFirmware, AWholeImageIsStoredOnTheUnitAndTheUnitRebooted) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    FirmwareRun run{"whole",
                    "127.0.42.12",
                    tarOf("rootfs.img", noise(300000, 7)),
                    {},
                    {},
                    "touch-id updateWithCheckButton\nwait-screen 1 120\n"};
    run.prepare();
    ASSERT_NO_FATAL_FAILURE(run.run());
    EXPECT_TRUE(run.stored);
    EXPECT_TRUE(run.storedImage == run.image) << "the unit got " << run.storedImage.size() << " bytes";
    EXPECT_TRUE(run.rebooted);
    EXPECT_EQ(run.leftInCache, std::vector<std::string>{"update.xml"}) << "the sent image is kept";
}

// The unit takes all the data, writes to flash for 2 s and then refuses (552 or 451): the screen
// shows the refusal, never the success, stays, and the unit is not rebooted.
TEST(HostileFirmware, AUnitRefusingTheImageAfterItsDataIsNeverShownAsASuccess) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    for (const char* refusal : {"552:2", "451:2"}) {
        SCOPED_TRACE(refusal);
        const std::string refused = std::string(FirmwareUpdate::kUnitRefusedText) + ": " +
                                    std::string(refusal, 3) + " Refused after the data.";
        FirmwareRun run{std::string("refused-") + refusal[0] + refusal[1] + refusal[2],
                        "127.0.42.13",
                        tarOf("rootfs.img", noise(307200, 8)),
                        {},
                        {"--refuse-stored", refusal},
                        // The refusal, with the unit's reason, must still show 3 s on, on the same
                        // screen, with no reboot sent.
                        std::string("touch-id updateWithCheckButton\n") + "wait-text " + refused +
                            "\nwait 3\n" + "wait-text " + refused + "\nwait-screen 5 1\n"};
        run.prepare();
        ASSERT_NO_FATAL_FAILURE(run.run());
        // The image went under a name of its own, which is gone again.
        const std::vector<std::string> stors = storsIn(run.ftpCommands);
        ASSERT_EQ(stors.size(), 1u) << ::testing::PrintToString(run.ftpCommands);
        EXPECT_EQ(stors[0].rfind("STOR .rz4-upload-", 0), 0u) << stors[0];
        EXPECT_EQ(run.onUnit, std::vector<std::string>{});
        EXPECT_EQ(run.output.find("0 response (success)"), std::string::npos) << run.output;
        EXPECT_FALSE(run.stored);
        EXPECT_FALSE(run.rebooted);
    }
}

// A store that drips the image at 2 bytes a second: Escape ends the download at once, the menu
// bar works again, and nothing reaches the unit.
TEST(HostileFirmware, EscapeDuringADrippingImageDownloadEndsItAtOnce) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    FirmwareRun run{
        "drip-escape",
        "127.0.42.14",
        tarOf("rootfs.img", noise(1000, 9)),
        {"/image.tar=drip"},
        {},
        // Escape acts while the cancel button shows; a frame later the menu bar is free.
        "touch-id updateWithCheckButton\nwait-text Downloading the firmware\nwait-shown CancelButton\n"
        "key escape\nwait-update\ntouch-tile Wizard\nwait-screen 20 30\n"};
    run.prepare();
    ASSERT_NO_FATAL_FAILURE(run.run());
    EXPECT_NE(run.output.find("image.tar failed: cancelled"), std::string::npos) << run.output;
    EXPECT_TRUE(run.ftpCommands.empty()) << ::testing::PrintToString(run.ftpCommands);
    EXPECT_FALSE(run.rebooted);
    EXPECT_EQ(run.leftInCache, std::vector<std::string>{"update.xml"});
}

// Escape while a large image is checked ends the check (it sees the cancel between two blocks, not
// at its end), and a new check goes to the store at once instead of waiting behind the old one.
TEST(HostileFirmware, EscapeDuringTheCheckOfALargeImageEndsItAndANewCheckGoesOutAtOnce) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    // The meter stops at 99 once the image is whole, until the check has passed.
    const std::string toTheCheck =
        "touch-id updateWithCheckButton\nwait-text Downloading the firmware\nwait-shown CancelButton\n"
        "wait-meter progressMeter 99\n";
    FirmwareRun run{"check-escape",
                    "127.0.42.16",
                    slowToCheckImage(),
                    {},
                    {},
                    toTheCheck + "key escape\nwait-update\n" + toTheCheck + "key escape\nwait-update\n"};
    run.prepare();
    ASSERT_NO_FATAL_FAILURE(run.run());
    const std::string& out = run.output;
    const size_t checking = out.find("Checking the firmware image");
    const size_t cancelled = out.find("The firmware update was cancelled");
    const size_t stopped = out.find("The firmware image check was stopped");
    ASSERT_NE(checking, std::string::npos) << out;
    EXPECT_LT(checking, cancelled) << "Escape came while the image was checked";
    EXPECT_LT(cancelled, stopped) << "the check saw the cancel: " << out;
    size_t lists = 0;
    std::ifstream requests(run.scratch / "store.requests");
    for (std::string line; std::getline(requests, line);)
        lists += line.find(kUpdateList) != std::string::npos;
    EXPECT_EQ(lists, 2u) << "the second check asked the store";
    EXPECT_TRUE(run.ftpCommands.empty()) << ::testing::PrintToString(run.ftpCommands);
    EXPECT_FALSE(run.rebooted);
    EXPECT_TRUE(temporaryFilesIn(run.scratch).empty());
}

// A unit whose FTP server never answers: until the image's first byte goes, Escape stops the
// upload at once and frees the screen, and a close ends the application; nothing reaches the unit
// and no reboot is sent. One run takes both: the Escape first, then, back on the utilities screen, a
// second upload that the close ends.
TEST(HostileFirmware, AnUploadToASilentUnitStopsAtEscapeOrACloseBeforeItsFirstByte) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::string sending =
        "touch-id updateWithCheckButton\nwait-text Sending the firmware to the unit\n"
        "wait-shown CancelButton\n";
    FirmwareRun run{"silent-unit",
                    "127.0.42.18",
                    tarOf("rootfs.img", noise(1000, 10)),
                    {},
                    {"--silent"},
                    // Escape acts while the cancel button shows; a frame later the menu bar is free.
                    sending + "key escape\nwait-update\ntouch-tile Wizard\nwait-screen 20 30\n" +
                        "touch-tile Utilities\nwait-screen 5 30\nwait-update\n" + sending};
    run.ending = Ending::CloseWindow;
    run.prepare();
    ASSERT_NO_FATAL_FAILURE(run.run());
    EXPECT_NE(run.output.find("The firmware update was cancelled"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("The firmware did not reach the unit"), std::string::npos) << run.output;
    EXPECT_TRUE(run.ftpCommands.empty()) << ::testing::PrintToString(run.ftpCommands);
    EXPECT_EQ(run.onUnit, std::vector<std::string>{});
    EXPECT_FALSE(run.rebooted);
}

// A quit while the image downloads (a store dripping it) or while it is checked (the meter stands at
// 99 until the check passed): the worker is stopped and joined before the process ends, so it says
// its farewell and its temporary file is gone, with no sanitizer report.
TEST(HostileFirmware, AQuitDuringTheDownloadOrTheCheckJoinsItsWorkerAndLeavesNoTemporaryFile) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::string downloading =
        "touch-id updateWithCheckButton\nwait-text Downloading the firmware\nwait-shown CancelButton\n";
    struct Case {
        std::string name;
        std::string image;
        std::vector<std::string> rules;
        std::string moment;
    };
    const std::vector<Case> cases = {
        {"download", tarOf("rootfs.img", noise(1000, 9)), {"/image.tar=drip"}, downloading},
        {"check", slowToCheckImage(), {}, downloading + "wait-meter progressMeter 99\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        FirmwareRun run{"quit-during-" + c.name, "127.0.42.17", c.image, c.rules, {}, c.moment};
        run.ending = Ending::QuitAtOnce;
        run.prepare();
        ASSERT_NO_FATAL_FAILURE(run.run());
        // The check for an update said its farewell; the download's worker must say its own.
        EXPECT_EQ(occurrences(run.output, "Thread Exit in Firmware Update"), 2u) << run.output;
        EXPECT_EQ(temporaryFilesIn(run.scratch), std::vector<std::string>{});
        EXPECT_TRUE(run.ftpCommands.empty()) << ::testing::PrintToString(run.ftpCommands);
    }
}

// A close of the window, a SIGTERM or a SIGHUP while the unit takes the image slowly cuts the upload
// and deletes what arrived before the process ends: the image went under a name of its own, which
// is gone again, nothing stays on the unit, and no reboot.
TEST(HostileFirmware, EndingTheApplicationDuringASlowUploadLeavesNoPartialImageOnTheUnit) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    for (Ending ending : {Ending::CloseWindow, Ending::Sigterm, Ending::Sighup}) {
        SCOPED_TRACE(nameOf(ending));
        // 1 MB at 50 kB/s: some 20 s of upload, of which the first tenth is waited for.
        FirmwareRun run{std::string("slow-upload-") + nameOf(ending),
                        "127.0.42.20",
                        tarOf("rootfs.img", noise(1000000, 24)),
                        {},
                        {"--read-limit", "50000"},
                        "touch-id updateWithCheckButton\nwait-text Sending the firmware to the unit\n"
                        "wait-update\nwait-meter progressMeter 10 120\n"};
        run.ending = ending;
        run.prepare();
        ASSERT_NO_FATAL_FAILURE(run.run());
        const std::vector<std::string> stors = storsIn(run.ftpCommands);
        ASSERT_EQ(stors.size(), 1u) << ::testing::PrintToString(run.ftpCommands);
        const std::string sentAs = stors[0].substr(5);
        EXPECT_EQ(sentAs.rfind(".rz4-upload-", 0), 0u) << sentAs;
        EXPECT_TRUE(anyStartsWith(run.ftpCommands, "DELE " + sentAs))
            << ::testing::PrintToString(run.ftpCommands);
        EXPECT_FALSE(anyStartsWith(run.ftpCommands, "RNTO")) << ::testing::PrintToString(run.ftpCommands);
        EXPECT_EQ(run.onUnit, std::vector<std::string>{}) << "the unit kept a part of the image";
        EXPECT_FALSE(run.rebooted);
    }
}

// Once the screen said "The unit restarts with its new firmware" (and long before the pause that
// keeps it readable is over), a quit, a SIGTERM or a SIGHUP still reboots the unit, with the whole
// image in place: what the screen said comes true.
TEST(HostileFirmware, EndingTheApplicationAfterTheScreenSaysTheUnitRestartsStillRebootsIt) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    for (Ending ending : {Ending::QuitAtOnce, Ending::Sigterm, Ending::Sighup}) {
        SCOPED_TRACE(nameOf(ending));
        FirmwareRun run{
            std::string("after-restarts-") + nameOf(ending),
            "127.0.42.21",
            tarOf("rootfs.img", noise(300000, 25)),
            {},
            {},
            "touch-id updateWithCheckButton\nwait-text The unit restarts with its new firmware\n"};
        run.ending = ending;
        run.prepare();
        // The pause before the reboot outlasts the run: only the ending can cut it short.
        setenv("RZ4_RESTART_DELAY", "600", 1);
        run.run();
        unsetenv("RZ4_RESTART_DELAY");
        if (::testing::Test::HasFatalFailure()) return;
        EXPECT_TRUE(run.storedImage == run.image) << "the unit holds " << run.storedImage.size() << " bytes";
        EXPECT_TRUE(run.rebooted) << run.output;
    }
}

// Two copies of the application updating one unit, the second starting while the unit still takes
// the first's image slowly: each image goes to the unit under a name of its own, so neither spoils
// the other; the first's lands whole, the second's replaces it whole; the reboot comes only from the
// second, whose image the unit holds, and the first, told that its image was replaced, sends none.
TEST(HostileFirmware, TwoCopiesUpdatingOneUnitNeverLeaveABrokenImageAtAReboot) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::string host = "127.0.42.22";
    const std::string firstImage = tarOf("rootfs.img", noise(150000, 26));
    const std::string secondImage = tarOf("rootfs.img", noise(300000, 27));
    const std::filesystem::path unitFolder = prepareRun("hostile-firmware-two-copies-unit") / "ftp";
    std::filesystem::create_directories(unitFolder);
    // 20 kB/s a connection: the first image takes some 8 s, the second some 15 s.
    rz4test::FtpPeer ftp(host, unitFolder.string(), {"--read-limit", "20000"});
    const std::unique_ptr<fakeunit::FakeUnit> unit = startDemoUnit(host);

    struct Copy {
        std::filesystem::path scratch;
        std::unique_ptr<rz4test::HttpPeer> store;
        std::unique_ptr<Application> app;
    };
    auto start = [&](std::string const& name, std::string const& image, std::string const& delay,
                     std::string const& steps) {
        Copy copy;
        copy.scratch = prepareRun("hostile-firmware-two-copies-" + name);
        const std::filesystem::path store = copy.scratch / "store";
        std::filesystem::create_directories(store / "vexo-rz4-update");
        std::ofstream(store / "image.tar", std::ios::binary) << image;
        copy.store =
            std::make_unique<rz4test::HttpPeer>(rz4test::HttpPeer::hostileStore(host, store.string(), {}));
        std::ofstream(store / kUpdateList) << updateList(copy.store->url() + "image.tar");
        const std::string script = (copy.scratch / "script.txt").string();
        std::ofstream(script) << kToUtilities << "touch-id updateWithCheckButton\n" << steps;
        setenv("RZ4_RESTART_DELAY", delay.c_str(), 1);
        copy.app = std::make_unique<Application>(
            underXvfbWithErrors({"--interface", host, "--ftp-port", std::to_string(ftp.port()), "--store-url",
                                 copy.store->url(), "--script", script}));
        unsetenv("RZ4_RESTART_DELAY");
        return copy;
    };
    // The first holds the pause before its reboot until it is ended; the second reboots at once.
    Copy first =
        start("first", firstImage, "600",
              "wait-text Sending the firmware to the unit\nwait-meter progressMeter 5 120\nsay sending\n"
              "wait-text The unit restarts with its new firmware\nsay restarts\nwait 600\n");
    ASSERT_TRUE(first.app->waitForLine("script: sending", kReachGuard)) << first.app->output();
    Copy second = start("second", secondImage, "0", "wait-screen 1 120\nsay done\nquit\n");
    const bool secondDone = second.app->waitForLine("script: done", kReachGuard);
    EXPECT_EQ(second.app->wait(kEndGuard), 0) << second.app->output();
    ASSERT_TRUE(secondDone) << second.app->output();
    ASSERT_TRUE(first.app->waitForLine("script: restarts", kReachGuard)) << first.app->output();
    signalApplication(*first.app, SIGTERM);
    EXPECT_EQ(first.app->wait(kEndGuard), 0) << first.app->output();
    unit->stop();

    const std::vector<std::string> commands = ftp.commands();
    const std::vector<std::string> stors = storsIn(commands);
    ASSERT_EQ(stors.size(), 2u) << ::testing::PrintToString(commands);
    EXPECT_NE(stors[0], stors[1]) << "each copy sends under a name of its own";
    for (std::string const& stor : stors) EXPECT_EQ(stor.rfind("STOR .rz4-upload-", 0), 0u) << stor;
    EXPECT_EQ(namesIn(unitFolder), std::vector<std::string>{"updRZ4Tar"});
    std::ifstream in(unitFolder / "updRZ4Tar", std::ios::binary);
    const std::string held{std::istreambuf_iterator<char>(in), {}};
    EXPECT_TRUE(held == secondImage) << "the unit holds " << held.size() << " bytes";
    size_t reboots = 0;
    for (fakeunit::ReceivedLine const& line : unit->receivedLines())
        reboots += line.text.find("Reboot") != std::string::npos;
    EXPECT_EQ(reboots, 1u) << "only the copy whose image the unit holds reboots it";
    // Ended in its pause, the first has no time to read the unit's bytes again: the size the unit
    // gives is said as it is, and nobody is blamed for it.
    EXPECT_NE(first.app->output().find(
                  "No reboot is sent: the unit gives " + std::to_string(secondImage.size()) +
                  " bytes as its image's size, the image sent has " + std::to_string(firstImage.size())),
              std::string::npos)
        << first.app->output();
}

// What the unit answers after its image was read back, byte for byte, takes nothing from those
// bytes: a size reply that does not read, a refused SIZE, a size 1,000 bytes low (the bytes are read
// again and decide), a 426 after every byte of the reading, or a session closed in place of the
// STOR's answer (asked again on a new one). The unit is rebooted on the image sent and the start
// screen follows. Without bytes read back, another size is said as what it is, with nobody blamed,
// and the file stays (it may be another program's). Each case is a run of its own.
struct UnitAnswer {
    std::vector<std::string> ftpOptions;
    std::string says;  ///< empty: rebooted; else what the screen says after kNotConfirmedText
};

const std::string kAnswerImage = tarOf("rootfs.img", noise(300000, 70));

UnitAnswer unitAnswer(std::string const& name) {
    const std::string size = std::to_string(kAnswerImage.size());
    if (name == "size_reply_unread") return {{"--size-after-retr", "213 " + size + " octets"}, ""};
    if (name == "size_refused") return {{"--size-after-retr", "550 Not available."}, ""};
    if (name == "size_1000_low")
        return {{"--size-after-retr", "213 " + std::to_string(kAnswerImage.size() - 1000)}, ""};
    if (name == "read_back_426") return {{"--retr-426"}, ""};
    // The session closed in place of the STOR's 226: a new one finds the whole image and renames it.
    if (name == "store_answer_lost") return {{"--drop-at", "STOR"}, ""};
    if (name == "another_size_without_read_back")
        return {{"--refuse-command", "RETR", "--declare-size", "updRZ4Tar=4096"},
                "the unit gives 4096 bytes as its image's size, the image sent has " + size + "."};
    ADD_FAILURE() << "no answer named " << name;
    return {};
}

/// The error label's lines as the screen shows them, joined by blanks.
std::string errorShownIn(std::filesystem::path const& frames) {
    const auto texts = apptest::textsByComponent(frames.string());
    const auto error = texts.find("errorLabel");
    std::string text;
    if (error == texts.end()) return text;
    for (std::string const& line : error->second) text += (text.empty() ? "" : " ") + line;
    return text;
}

class HostileFirmwareAnswer : public ::testing::TestWithParam<const char*> {};

TEST_P(HostileFirmwareAnswer, TheBytesReadBackDecideAndTheScreenSaysWhatTheUnitAnswered) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::string name = GetParam();
    const UnitAnswer c = unitAnswer(name);
    FirmwareRun run{"answer-" + name, "127.0.42.31", kAnswerImage, {}, c.ftpOptions, ""};
    run.prepare();
    const std::filesystem::path frames = run.scratch / "outcome.txt";
    run.steps = c.says.empty() ? "touch-id updateWithCheckButton\nwait-screen 1 120\n"
                               : "touch-id updateWithCheckButton\nwait-shown errorLabel 120\nframes " +
                                     frames.string() + "\n";
    setenv("RZ4_RESTART_DELAY", "0", 1);
    run.run();
    unsetenv("RZ4_RESTART_DELAY");
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_TRUE(run.stored);
    EXPECT_TRUE(run.storedImage == run.image) << "the unit holds " << run.storedImage.size() << " bytes";
    EXPECT_EQ(run.rebooted, c.says.empty()) << run.output;
    if (!c.says.empty()) EXPECT_EQ(errorShownIn(frames), FirmwareUpdate::kNotConfirmedText + c.says);
}

INSTANTIATE_TEST_SUITE_P(EachAnswer, HostileFirmwareAnswer,
                         ::testing::Values("size_reply_unread", "size_refused", "size_1000_low",
                                           "read_back_426", "store_answer_lost",
                                           "another_size_without_read_back"),
                         [](::testing::TestParamInfo<const char*> const& info) {
                             return std::string(info.param);
                         });

// A unit that answers the reading back of its image with 150 and nothing more: Cancel shows, Escape
// ends the reading at once, no reboot follows, the image goes from the unit, and the screen says so.
TEST(HostileFirmware, EscapeDuringAHangingReadingBackEndsItAndSaysWhatWasLeftOnTheUnit) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    FirmwareRun run{
        "read-back-escape", "127.0.42.32", tarOf("rootfs.img", noise(300000, 71)), {}, {"--retr-hang"}, ""};
    run.prepare();
    const std::filesystem::path frames = run.scratch / "outcome.txt";
    run.steps = std::string("touch-id updateWithCheckButton\nwait-text ") +
                FirmwareUpdate::kCheckingUnitCopyText + "\nwait-shown CancelButton\nscreenshot " +
                (run.scratch / "reading-back.png").string() +
                "\nkey escape\nwait-shown errorLabel 30\nframes " + frames.string() + "\n";
    ASSERT_NO_FATAL_FAILURE(run.run());
    EXPECT_EQ(errorShownIn(frames), std::string(FirmwareUpdate::kNotConfirmedText) +
                                        FirmwareUpdate::kReadBackCancelledText +
                                        FirmwareUpdate::kCopyRemovedText);
    EXPECT_FALSE(run.rebooted);
    EXPECT_FALSE(run.stored);
    EXPECT_EQ(run.onUnit, std::vector<std::string>{});
    // The image stays in the cache (with what it was checked against) until the unit has confirmed it.
    std::vector<std::string> cached = run.leftInCache;
    std::sort(cached.begin(), cached.end());
    EXPECT_EQ(cached, (std::vector<std::string>{"updRz4Tar", "updRz4Tar.source", "update.xml"}));
    std::printf("screens: %s, %s\n", (run.scratch / "reading-back.png").c_str(),
                (run.scratch / "end.png").c_str());
}

// The image kept in the cache after a failed try is sent again only while its bytes are those
// fetched: one byte flipped inside its member, with its size and modification time kept, passes a
// tar's check, yet the next try fetches the image again and the unit gets and reboots on that one.
TEST(HostileFirmware, ACachedImageChangedUnderItsSizeAndTimeIsFetchedAgainNotSent) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::string host = "127.0.42.33";
    const std::filesystem::path scratch = prepareRun("hostile-firmware-tampered-cache");
    const std::filesystem::path store = scratch / "store";
    std::filesystem::create_directories(store / "vexo-rz4-update");
    std::filesystem::create_directories(scratch / "ftp");
    const std::string image = tarOf("rootfs.img", noise(300000, 72));
    std::ofstream(store / "image.tar", std::ios::binary) << image;
    rz4test::HttpPeer http = rz4test::HttpPeer::hostileStore(host, store.string(), {});
    std::ofstream(store / kUpdateList) << updateList(http.url() + "image.tar");
    // The first STOR fails for the moment: the first try ends with the checked image in the cache.
    rz4test::FtpPeer ftp(host, (scratch / "ftp").string(), {"--fail-stor", "1"});
    const std::unique_ptr<fakeunit::FakeUnit> unit = startDemoUnit(host);
    const std::string nameOfPreset = "\\\\Storage\\Presets\\SV\\Name_12";
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script)
        << kToUtilities << "touch-id updateWithCheckButton\nwait-text " << FirmwareUpdate::kUnitRefusedText
        << ": 451 Injected failure.\nsay refused\n"
        << "wait-value " << nameOfPreset << " Tampered\ntouch-id OKButton\nwait-update\n"
        << "touch-id updateWithCheckButton\nwait-text The unit restarts with its new firmware\n"
        << "say done\nquit\n";
    Application app(underXvfbWithErrors({"--interface", host, "--ftp-port", std::to_string(ftp.port()),
                                         "--store-url", http.url(), "--script", script}));
    bool reached = app.waitForLine("script: refused", kReachGuard);
    if (reached) {
        const std::filesystem::path cached = scratch / "cache/rz4control/updRz4Tar";
        EXPECT_TRUE(std::filesystem::exists(cached.string() + ".source"));
        const auto time = std::filesystem::last_write_time(cached);
        std::fstream file(cached, std::ios::in | std::ios::out | std::ios::binary);
        // Inside the member's data, past the tar's header.
        file.seekg(150000);
        const char byte = static_cast<char>(file.get());
        file.seekp(150000);
        file.put(static_cast<char>(byte ^ 0x01));
        file.close();
        std::filesystem::last_write_time(cached, time);
        unit->changeValue(nameOfPreset, "", {"Tampered"});
    }
    const bool done = reached && app.waitForLine("script: done", kReachGuard);
    const int code = app.wait(kEndGuard);
    unit->stop();
    ASSERT_TRUE(done) << app.output();
    EXPECT_EQ(code, 0) << app.output();
    const std::vector<std::string> requests = http.requests();
    EXPECT_EQ(
        std::count_if(requests.begin(), requests.end(),
                      [](std::string const& line) { return line.find("image.tar") != std::string::npos; }),
        2)
        << "fetched again";
    std::ifstream in(scratch / "ftp/updRZ4Tar", std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == image) << "the image fetched is sent";
    bool rebooted = false;
    for (fakeunit::ReceivedLine const& line : unit->receivedLines())
        rebooted = rebooted || line.text.find("Reboot") != std::string::npos;
    EXPECT_TRUE(rebooted);
}

// A unit that cannot be reached did not refuse anything: the screen says what happened.
TEST(HostileFirmware, AnUploadToAClosedPortIsNeverCalledARefusal) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    FirmwareRun run{"closed-port",
                    "127.0.42.18",
                    tarOf("rootfs.img", noise(300000, 22)),
                    {},
                    {},
                    std::string("touch-id updateWithCheckButton\nwait-text ") +
                        FirmwareUpdate::kUploadFailedText +
                        "the unit's file server 127.0.42.18:" + kFtpPortMark + " refused the connection\n"};
    run.unitPortClosed = true;
    run.prepare();
    ASSERT_NO_FATAL_FAILURE(run.run());
    EXPECT_EQ(run.output.find(FirmwareUpdate::kUnitRefusedText), std::string::npos) << run.output;
    EXPECT_FALSE(run.rebooted);
}

// The update list may name the image with a login; the image still comes, and the password shows
// nowhere in the output.
TEST(HostileFirmware, APasswordInTheUpdateListNeverShowsInTheOutput) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    FirmwareRun run{"list-password",
                    "127.0.42.19",
                    tarOf("rootfs.img", noise(300000, 23)),
                    {},
                    {},
                    "touch-id updateWithCheckButton\nwait-screen 1 120\n"};
    run.imageUserInfo = "fw:s3cretWord@";
    run.prepare();
    ASSERT_NO_FATAL_FAILURE(run.run());
    EXPECT_TRUE(run.stored);
    EXPECT_EQ(run.output.find("s3cretWord"), std::string::npos) << run.output;
}

// "FWUpdateAvailable" on in the settings with no update known: the update button goes straight to
// a download that has nothing to fetch; the screen says so and the menu bar works again.
// The failure holds the screen and the menu bar until its OK; then the rest of the application is free.
TEST(HostileFirmware, TheUpdateAvailableSettingWithoutAKnownUpdateReportsAndUnlocks) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    FirmwareRun run{
        "settings-key",
        "127.0.42.15",
        tarOf("rootfs.img", noise(1000, 10)),
        {},
        {},
        std::string("touch-id updateWithCheckButton\nwait-text ") + FirmwareUpdate::kNoImageUrlText +
            "\nwait-update\ntouch-id OKButton\nwait-update\ntouch-tile Wizard\nwait-screen 20 30\n"};
    run.prepare();
    fw::CCUserDefault::sharedUserDefault()->setBoolForKey("FWUpdateAvailable", true);
    fw::CCUserDefault::sharedUserDefault()->flush();
    fw::CCUserDefault::purgeSharedUserDefault();
    ASSERT_NO_FATAL_FAILURE(run.run());
    EXPECT_TRUE(run.ftpCommands.empty());
    EXPECT_FALSE(run.rebooted);
}

}  // namespace hostile_firmware

// --- A gzip header that pads, and texts of the update list that would drive the terminal ---

namespace hostile_firmware {

/// A run against a store that serves `list` as the update list (each "IMAGE" replaced by the image's
/// address) and the image by `imageRule` (a hostilestore.py mode on "/image.tar"). The script goes
/// to the utilities screen, says "baseline", starts the update, waits for `refusal` (the update's
/// failure) on the screen
/// and says "checked"; then it waits until the unit's current preset is named "Measured", which the
/// run sets once `whenChecked` has looked at the application.
struct ImageRefusalRun {
    ImageRefusalRun(std::string name_, std::string host_, std::string list_, std::string imageRule_,
                    std::string refusal_)
        : name(std::move(name_)),
          host(std::move(host_)),
          list(std::move(list_)),
          imageRule(std::move(imageRule_)),
          refusal(std::move(refusal_)) {}

    std::string name;
    std::string host;
    std::string list;
    std::string imageRule;
    std::string refusal;

    // --- After run() ---
    std::string output;
    long baselineKiB = 0;
    long checkedKiB = 0;
    std::vector<std::string> ftpCommands;
    bool stored = false;
    bool rebooted = false;
    std::vector<std::string> leftInCache;

    void run() {
        const std::filesystem::path scratch = prepareRun("hostile-firmware-" + name);
        const std::filesystem::path store = scratch / "store";
        std::filesystem::create_directories(store / "vexo-rz4-update");
        std::filesystem::create_directories(scratch / "ftp");
        rz4test::HttpPeer http =
            rz4test::HttpPeer::hostileStore(host, store.string(), {"/image.tar=" + imageRule});
        std::string text = list;
        for (size_t at; (at = text.find("IMAGE")) != std::string::npos;)
            text.replace(at, 5, http.url() + "image.tar");
        std::ofstream(store / kUpdateList, std::ios::binary) << text;
        rz4test::FtpPeer ftp(host, (scratch / "ftp").string(), {});
        const std::unique_ptr<fakeunit::FakeUnit> unit = startDemoUnit(host);

        const std::string script = (scratch / "script.txt").string();
        std::ofstream(script) << kToUtilities << "say baseline\ntouch-id updateWithCheckButton\nwait-text "
                              << refusal
                              << "\nsay checked\nwait-value \\\\Storage\\Presets\\SV\\Name_12 Measured\n"
                                 "say done\nquit\n";
        Application app(underXvfbWithErrors({"--interface", host, "--ftp-port", std::to_string(ftp.port()),
                                             "--store-url", http.url(), "--script", script}));
        const bool started = app.waitForLine("script: baseline", kReachGuard);
        baselineKiB = peakMemoryKiB(app);
        const bool checked = started && app.waitForLine("script: checked", kReachGuard);
        checkedKiB = peakMemoryKiB(app);
        if (checked) unit->changeValue("\\\\Storage\\Presets\\SV\\Name_12", "", {"Measured"});
        const bool done = checked && app.waitForLine("script: done", kReachGuard);
        const int code = app.wait(kEndGuard);
        unit->stop();
        output = app.output();
        ASSERT_TRUE(done) << output;
        EXPECT_EQ(code, 0) << output;

        ftpCommands = ftp.commands();
        stored = std::filesystem::exists(scratch / "ftp/updRZ4Tar");
        for (fakeunit::ReceivedLine const& line : unit->receivedLines())
            rebooted = rebooted || line.text.find("Reboot") != std::string::npos;
        std::error_code error;
        for (auto const& entry : std::filesystem::directory_iterator(scratch / "cache/rz4control", error))
            if (entry.is_regular_file()) leftInCache.push_back(entry.path().filename().string());
    }
};

const std::string kPlainList =
    "<?xml version=\"1.0\"?>\n<xml><config><Maker Name=\"kov\"><Product Name=\"RZ4 Firmware\">\n"
    "<Revision Version=\"9.0.0.0\" ImageUrl=\"IMAGE\"/>\n</Product></Maker></config></xml>\n";

// A gzip header's comment is no compressed data: padded with one, a bomb is still refused with its
// reason, never stored on the unit and never followed by a reboot; a comment of a quarter gigabyte
// is refused without the application holding it (its peak memory stays near what it held before).
TEST(HostileFirmware, AGzipCommentNeitherLetsABombThroughNorTakesMemory) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    // Bound for what the check may add to the application's peak, far below a comment held whole.
    constexpr long kCheckMemoryKiB = 64 * 1024;
    struct Case {
        std::string name;
        std::string rule;  ///< gzip-comment:COMMENT:ZEROS (hostilestore.py)
        std::string why;
    };
    const Case cases[] = {
        // 3 MiB of zeros pack to some 3 kB; the 60 kB comment would have let them unpack.
        {"comment-padded", "gzip-comment:60000:3145728", "it unpacks to more than 1 MiB"},
        {"comment-bomb", "gzip-comment:17000000:1040000000",
         "its gzip header holds a name or comment longer than 64 KiB"},
        {"comment-250mb", "gzip-comment:250000000:1048576",
         "its gzip header holds a name or comment longer than 64 KiB"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ImageRefusalRun run{"gzip-" + c.name, "127.0.42.20", kPlainList, c.rule, kNotValid + c.why};
        ASSERT_NO_FATAL_FAILURE(run.run());
        EXPECT_FALSE(anyStartsWith(run.ftpCommands, "STOR")) << ::testing::PrintToString(run.ftpCommands);
        EXPECT_FALSE(run.stored);
        EXPECT_FALSE(run.rebooted);
        EXPECT_EQ(run.leftInCache, std::vector<std::string>{"update.xml"}) << "an image was left behind";
        ASSERT_GT(run.baselineKiB, 0);
        std::printf("%s: peak memory %ld KiB before the update, %ld KiB after the check\n", c.name.c_str(),
                    run.baselineKiB, run.checkedKiB);
        EXPECT_LT(run.checkedKiB, run.baselineKiB + kCheckMemoryKiB);
    }
}

// The update list's texts reach the output: a character reference for a control ("&#27;"), a C1
// control as UTF-8 ("&#155;") or as a lone byte never reaches the terminal raw, and the text stays
// readable around it.
TEST(HostileFirmware, NoControlFromTheUpdateListReachesTheOutputRaw) {
    ASSERT_TRUE(testsupport::enterOwnNetwork());
    const std::string list =
        "<?xml version=\"1.0\"?>\n<xml><config><Maker Name=\"kov\">\n"
        "<Product Name=\"Caf\xc3\xa9&#27;]0;owned&#7;&#155;31m\x9b"
        "2J&#x85;end\"/>\n"
        "<Product Name=\"RZ4 Firmware\">\n"
        "<Revision Version=\"1.0.0.0\" ImageUrl=\"IMAGE?old&#27;[2J&#155;H\"/>\n"
        "<Revision Version=\"9.0.0.0\" ImageUrl=\"IMAGE\"/>\n</Product></Maker></config></xml>\n";
    ImageRefusalRun run{"list-controls", "127.0.42.21", list, "choices",
                        "The firmware did not download: HTTP error 300"};
    ASSERT_NO_FATAL_FAILURE(run.run());
    const std::string& out = run.output;
    EXPECT_NE(out.find("Caf\xc3\xa9\\x1b]0;owned\\x07\\xc2\\x9b31m\\x9b"
                       "2J\\xc2\\x85end"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("image.tar?old\\x1b[2J\\xc2\\x9bH"), std::string::npos) << out;
    // None of the controls the list carries, in any form, anywhere in the output.
    for (char control : {'\x1b', '\x07', '\x9b', '\x85'}) {
        const size_t at = out.find(control);
        EXPECT_EQ(at, std::string::npos) << "a raw control: " << out.substr(at > 40 ? at - 40 : 0, 80);
    }
}

}  // namespace hostile_firmware

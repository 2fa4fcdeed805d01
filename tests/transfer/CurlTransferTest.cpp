// The one way every transfer runs, against a misbehaving HTTP peer of our own (limitpeer.py) and
// the loopback FTP server: size caps, deadline, stall limit, cancel, protocol and redirect rules,
// a received file that replaces its target only when whole, an upload renamed into place only when
// whole, the classification of failures, and no proxy on the way to the unit.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/peers/FtpPeer.h"
#include "tests/peers/HttpPeer.h"
#include "tests/peers/PeerProcess.h"
#include "tests/support/ClosedPort.h"
#include "tests/transfer/UnitPeerLog.h"
#include "transfer/CurlHandle.h"
#include "transfer/CurlTransfer.h"
#include "transfer/UnitUpload.h"
#include "transfer/TransferLimits.h"

namespace fs = std::filesystem;

/// The engine under unit() and store(), for cases that need an address those would never build.
struct CurlTransferTestAccess {
    static std::unique_ptr<CurlTransfer> make(CURL* handle, CurlTransfer::Peer peer, std::string url,
                                              TransferLimits const& limits) {
        return std::unique_ptr<CurlTransfer>(new CurlTransfer(handle, peer, std::move(url), limits));
    }
};

namespace {

using Outcome = CurlTransfer::Outcome;

/// limitpeer.py on `host`, with the port it announces.
class LimitPeer {
public:
    /// With `tls` ({certificate, key}) it speaks HTTPS.
    explicit LimitPeer(std::string const& host, std::vector<std::string> const& tls = {})
        : _host(host),
          _scheme(tls.empty() ? "http" : "https"),
          _process(command(host, tls), rz4test::PeerProcess::Pipe::FromStdout) {
        std::string text;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{_process.pipeEnd(), POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buffer[128];
            ssize_t n = read(_process.pipeEnd(), buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        size_t at = text.find("port ");
        if (at == std::string::npos) throw std::runtime_error("the peer did not start: " + text);
        _port = std::stoi(text.substr(at + 5));
    }
    std::string url(std::string const& path) const {
        return _scheme + "://" + _host + ":" + std::to_string(_port) + path;
    }

private:
    static std::vector<std::string> command(std::string const& host, std::vector<std::string> const& tls) {
        std::vector<std::string> args = {"/usr/bin/python3", RZ4_SOURCE_DIR "/tests/transfer/limitpeer.py",
                                         "--host", host};
        if (!tls.empty()) args.insert(args.end(), {"--tls", tls[0], tls[1]});
        return args;
    }

    std::string _host;
    std::string _scheme;
    rz4test::PeerProcess _process;
    int _port = 0;
};

TransferLimits limits(unsigned long long maxBytes, double deadline, long stall) {
    TransferLimits l;
    l.maxBytes = maxBytes;
    l.deadlineSeconds = deadline;
    l.stallSeconds = stall;
    l.connectSeconds = 5;
    return l;
}

class CurlTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        rz4test::clearProxyVariables();
        std::string pattern = (fs::temp_directory_path() / "rz4transfer.XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        _temp = pattern;
    }
    void TearDown() override {
        TransferLimits::setOverride(TransferLimits());
        std::error_code ec;
        fs::permissions(_temp, fs::perms::owner_all, ec);
        fs::remove_all(_temp, ec);
    }
    /// The names in the temporary folder, hidden ones included.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (auto const& entry : fs::directory_iterator(_temp)) names.push_back(entry.path().filename());
        return names;
    }
    fs::path _temp;
};

TEST_F(CurlTransferTest, AStoreAnswerEndsAtItsLimitsWithATextSayingWhich) {
    LimitPeer peer("127.0.26.1");
    struct Case {
        const char* path;
        TransferLimits limits;
        Outcome outcome;
        const char* text;
    };
    const Case cases[] = {
        {"/size/4096", limits(4096, 10, 5), Outcome::Done, ""},
        {"/size/4097", limits(4096, 10, 5), Outcome::TooLarge, "the answer is larger than 4096 bytes"},
        {"/endless", limits(100000, 10, 5), Outcome::TooLarge, "the answer is larger than 100000 bytes"},
        {"/drip", limits(100000, 2, 1), Outcome::Deadline, "not done within 2 s"},
        {"/silent", limits(100000, 30, 1), Outcome::Stalled, "nothing moved for 1 s"},
        {"/missing", limits(100000, 10, 5), Outcome::HttpStatus, "HTTP error 404"},
        {"/to/ftp%3A%2F%2F127.0.26.2%2Ffile", limits(100000, 10, 5), Outcome::Redirect,
         "a redirect to another protocol was refused"},
        {"/to/file%3A%2F%2F%2Fetc%2Fpasswd", limits(100000, 10, 5), Outcome::Redirect,
         "a redirect to another protocol was refused"},
        {"/loop/0", limits(100000, 10, 5), Outcome::Redirect, "more than 5 redirects"},
        {"/to/http%3A%2F%2F127.0.26.1%3A80%3A81%2Fx", limits(100000, 10, 5), Outcome::Redirect,
         "a redirect to an address that is not valid was refused"},
        {"/to/http%3A%2F%2F127.0.26.1%2Fa%09b", limits(100000, 10, 5), Outcome::Redirect,
         "a redirect to an address that is not valid was refused"},
    };
    for (auto const& c : cases) {
        std::string body;
        auto transfer =
            CurlTransferTestAccess::make(nullptr, CurlTransfer::Peer::Store, peer.url(c.path), c.limits);
        transfer->receiveInto(body);
        auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(UnitUpload(*transfer).perform(), c.outcome) << c.path << ": " << transfer->failureText();
        EXPECT_EQ(transfer->failureText(), c.text) << c.path;
        EXPECT_LE(body.size(), c.limits.maxBytes) << c.path;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << c.path << " hangs";
    }
}

TEST_F(CurlTransferTest, ARedirectToFtpNeverReachesItsTarget) {
    LimitPeer peer("127.0.26.3");
    fs::create_directories(_temp / "ftp");
    rz4test::FtpPeer target("127.0.26.4", (_temp / "ftp").string(), {});
    std::string ftp = "ftp%3A%2F%2F127.0.26.4%3A" + std::to_string(target.port()) + "%2Ffile";
    std::string body;
    auto transfer = CurlTransferTestAccess::make(nullptr, CurlTransfer::Peer::Store, peer.url("/to/" + ftp),
                                                 limits(1000, 10, 5));
    transfer->receiveInto(body);
    EXPECT_EQ(UnitUpload(*transfer).perform(), Outcome::Redirect);
    EXPECT_TRUE(target.commands().empty());
}

TEST_F(CurlTransferTest, AStoreWhoseCertificateIsNotTrustedIsSaidToBeRefused) {
    std::string cert = (_temp / "cert.pem").string();
    std::string key = (_temp / "key.pem").string();
    std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.26.9 -days 1 -keyout " +
                       key + " -out " + cert + " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "openssl cannot make a certificate here";
    LimitPeer peer("127.0.26.9", {cert, key});
    std::string body;
    auto transfer = CurlTransferTestAccess::make(nullptr, CurlTransfer::Peer::Store, peer.url("/size/10"),
                                                 limits(1000, 10, 5));
    transfer->receiveInto(body);
    EXPECT_EQ(UnitUpload(*transfer).perform(), Outcome::CertificateRefused);
    EXPECT_EQ(transfer->failureText(), "the store's certificate was refused");
    EXPECT_TRUE(body.empty());
}

TEST_F(CurlTransferTest, AUnitTransferIsFtpOnly) {
    LimitPeer peer("127.0.26.5");
    std::string body;
    auto transfer = CurlTransferTestAccess::make(nullptr, CurlTransfer::Peer::Unit, peer.url("/size/10"),
                                                 limits(1000, 10, 5));
    transfer->receiveInto(body);
    EXPECT_EQ(UnitUpload(*transfer).perform(), Outcome::Failed);
    EXPECT_TRUE(body.empty());
}

TEST_F(CurlTransferTest, TheProgressFunctionStopsATransferAtOnce) {
    LimitPeer peer("127.0.26.6");
    std::string body;
    auto transfer = CurlTransferTestAccess::make(nullptr, CurlTransfer::Peer::Store, peer.url("/drip"),
                                                 limits(100000, 60, 30));
    transfer->receiveInto(body);
    auto started = std::chrono::steady_clock::now();
    transfer->onProgress([&](long long, long long) {
        return std::chrono::steady_clock::now() - started < std::chrono::milliseconds(300);
    });
    EXPECT_EQ(UnitUpload(*transfer).perform(), Outcome::Cancelled);
    EXPECT_EQ(transfer->failureText(), "cancelled");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15)) << "hang guard";
}

TEST_F(CurlTransferTest, AReceivedFileReplacesItsTargetOnlyWhenWholeAndAccepted) {
    LimitPeer peer("127.0.26.7");
    fs::path target = _temp / "image";
    std::ofstream(target) << "the copy before";
    struct Case {
        const char* path;
        bool accept;
        Outcome outcome;
        std::string content;
    };
    const Case cases[] = {
        {"/size/2000", false, Outcome::Refused, "the copy before"},
        {"/endless", true, Outcome::TooLarge, "the copy before"},
        {"/missing", true, Outcome::HttpStatus, "the copy before"},
        {"/size/3000", true, Outcome::Done, std::string(3000, 'x')},
    };
    for (auto const& c : cases) {
        auto transfer = CurlTransferTestAccess::make(nullptr, CurlTransfer::Peer::Store, peer.url(c.path),
                                                     limits(4096, 10, 5));
        transfer->receiveToFile(target, 0640, [&](std::string const& temporary) {
            EXPECT_EQ(fs::path(temporary).parent_path(), _temp);
            return c.accept ? std::string() : std::string("refused");
        });
        EXPECT_EQ(UnitUpload(*transfer).perform(), c.outcome) << c.path;
        std::ifstream in(target);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.content) << c.path;
        EXPECT_EQ(files(), std::vector<std::string>{"image"}) << c.path << ": nothing else is left";
    }
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    // A folder that cannot be written says so, with the path. A path under a regular file cannot
    // be written even by root, who writes into any folder.
    std::ofstream(_temp / "plain") << "a file, not a folder";
    const fs::path unwritable = _temp / "plain" / "image";
    auto transfer = CurlTransferTestAccess::make(nullptr, CurlTransfer::Peer::Store, peer.url("/size/10"),
                                                 limits(4096, 10, 5));
    transfer->receiveToFile(unwritable.string(), 0644);
    EXPECT_EQ(UnitUpload(*transfer).perform(), Outcome::LocalFile);
    EXPECT_EQ(transfer->failureText().rfind("cannot write " + unwritable.string() + ": ", 0), 0u)
        << transfer->failureText();
}

TEST_F(CurlTransferTest, AnUploadPastItsCapIsRefusedBeforeConnecting) {
    std::string bytes(2000, 'u');
    auto transfer = CurlTransferTestAccess::make(nullptr, CurlTransfer::Peer::Unit, "ftp://127.0.26.8:1/file",
                                                 limits(1999, 10, 5));
    transfer->send(bytes.data(), bytes.size());
    EXPECT_EQ(UnitUpload(*transfer).perform(), Outcome::TooLarge);
    EXPECT_EQ(transfer->failureText(), "the file is larger than 1999 bytes");
}

TEST_F(CurlTransferTest, ARedirectLeavingTheStoresSchemeHostOrPortIsRefusedUnasked) {
    LimitPeer peer("127.0.26.10");
    LimitPeer bystander("127.0.26.10");  // another port of the same host
    auto quoted = [](std::string url) {
        std::string out;
        for (char c : url) out += c == ':' ? "%3A" : c == '/' ? "%2F" : std::string(1, c);
        return out;
    };
    struct Case {
        std::string path;
        Outcome outcome;
        const char* text;
    };
    const Case cases[] = {
        {"/to/" + quoted(peer.url("/size/10")), Outcome::Done, ""},
        {"/to/" + quoted(bystander.url("/size/10")), Outcome::Redirect,
         "a redirect outside the store was refused"},
        {"/to/" + quoted("http://127.0.26.11" + peer.url("/size/10").substr(18)), Outcome::Redirect,
         "a redirect outside the store was refused"},
        {"/to/" + quoted("https" + peer.url("/size/10").substr(4)), Outcome::Redirect,
         "a redirect outside the store was refused"},
    };
    for (auto const& c : cases) {
        std::string body;
        auto transfer =
            CurlTransfer::store(nullptr, peer.url(c.path), peer.url("/"), {}, limits(1000, 10, 5));
        transfer->receiveInto(body);
        EXPECT_EQ(UnitUpload(*transfer).perform(), c.outcome) << c.path << ": " << transfer->failureText();
        EXPECT_EQ(transfer->failureText(), c.text) << c.path;
        EXPECT_EQ(body, c.outcome == Outcome::Done ? std::string(10, 'x') : std::string()) << c.path;
    }
    // An address outside the store (an image named by the update list) is never asked at all.
    std::string body;
    auto outside =
        CurlTransfer::store(nullptr, bystander.url("/size/10"), peer.url("/"), {}, limits(1000, 10, 5));
    outside->receiveInto(body);
    EXPECT_EQ(UnitUpload(*outside).perform(), Outcome::Refused);
    EXPECT_EQ(outside->failureText(), "an address outside the store was refused");
    EXPECT_TRUE(body.empty());
}

TEST_F(CurlTransferTest, AProxyAnsweringWithSomethingOtherThanHttpIsSaidToBeNotUnderstood) {
    // A "proxy" that answers every request with a line that is no HTTP at all.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(0x7f001a0c);  // 127.0.26.12
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::thread junk([listener] {
        int connection = ::accept(listener, nullptr, nullptr);
        if (connection < 0) return;
        char request[4096];
        (void)::read(connection, request, sizeof request);
        const char answer[] = "garbage, not a status line\r\n\r\n";
        (void)::write(connection, answer, sizeof answer - 1);
        ::close(connection);
    });
    CurlTransfer::StoreProxy proxy;
    proxy.enabled = true;
    proxy.host = "127.0.26.12";
    proxy.port = std::to_string(ntohs(address.sin_port));
    std::string body;
    auto transfer = CurlTransfer::store(nullptr, "http://127.0.26.13/Manifest", "http://127.0.26.13/", proxy,
                                        limits(1000, 10, 5));
    transfer->receiveInto(body);
    EXPECT_EQ(UnitUpload(*transfer).perform(), Outcome::Failed);
    EXPECT_EQ(transfer->failureText(), "the proxy's answer was not understood");
    junk.join();
    ::close(listener);
}

// The settings' proxy is the first peer a store transfer meets: a proxy that cannot be reached, that
// refuses the login given, or that asks for one where none is given, is named with its fault (and
// where the login is given), never said as the store's "no connection".
TEST_F(CurlTransferTest, AProxyThatCannotBeReachedOrRefusesTheLoginIsNamedWithItsFault) {
    struct Case {
        bool listening;
        bool login;
    };
    for (Case const c : {Case{false, true}, Case{true, true}, Case{true, false}}) {
        bool const listening = c.listening;
        SCOPED_TRACE(std::to_string(listening) + (c.login ? " with a login" : " without a login"));
        int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(listener, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(0x7f001a28);  // 127.0.26.40
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        const std::string port = std::to_string(ntohs(address.sin_port));
        std::thread refusing;
        if (listening) {
            ASSERT_EQ(::listen(listener, 4), 0);
            // Every request, with or without credentials, is answered 407.
            refusing = std::thread([listener] {
                for (int i = 0; i < 2; ++i) {
                    pollfd waiting{listener, POLLIN, 0};
                    if (::poll(&waiting, 1, 2000) <= 0) return;
                    int connection = ::accept(listener, nullptr, nullptr);
                    if (connection < 0) return;
                    char request[4096];
                    (void)::read(connection, request, sizeof request);
                    const char answer[] =
                        "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic "
                        "realm=\"test\"\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                    (void)::write(connection, answer, sizeof answer - 1);
                    ::close(connection);
                }
            });
        } else {
            ::close(listener);  // nothing listens on that port now
        }
        CurlTransfer::StoreProxy proxy;
        proxy.enabled = true;
        proxy.host = "127.0.26.40";
        proxy.port = port;
        proxy.authenticate = c.login;
        proxy.user = "operator";
        proxy.password = "wrong";
        std::string body;
        auto transfer = CurlTransfer::store(nullptr, "http://127.0.26.41/Manifest", "http://127.0.26.41/",
                                            proxy, limits(1000, 10, 5));
        transfer->receiveInto(body);
        const Outcome outcome = transfer->perform();
        if (listening) {
            EXPECT_EQ(outcome, Outcome::HttpStatus);
            EXPECT_EQ(
                transfer->failureText(),
                "the proxy 127.0.26.40:" + port +
                    (c.login ? " refused the login (HTTP error 407)"
                             : " asks for a login: turn on \"Log In to the Proxy\" in Utilities and give "
                               "its User and Password"));
            refusing.join();
            ::close(listener);
        } else {
            EXPECT_EQ(outcome, Outcome::NoConnection);
            EXPECT_EQ(transfer->failureText(), "the proxy 127.0.26.40:" + port + " could not be reached");
        }
    }
}

TEST_F(CurlTransferTest, AProxyAddressTheLibraryCannotReadIsNamedAsTheProxysNotTheUrls) {
    // The library refuses these before it asks any name server or opens any connection.
    for (const char* host : {"\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a", "\xf0\x9f\x98\x80.example"}) {
        CurlTransfer::StoreProxy proxy;
        proxy.enabled = true;
        proxy.host = host;
        proxy.port = "8080";
        std::string body;
        auto transfer = CurlTransfer::store(nullptr, "http://127.0.26.34/Manifest", "http://127.0.26.34/",
                                            proxy, limits(1000, 10, 5));
        transfer->receiveInto(body);
        EXPECT_EQ(UnitUpload(*transfer).perform(), Outcome::Failed) << host;
        EXPECT_EQ(transfer->failureText(), "the proxy's address is no host name or IP address") << host;
    }
}

TEST(CurlTransferRules, OnlyWhatASecondTryMayMendIsWorthRetrying) {
    const std::pair<Outcome, bool> cases[] = {
        {Outcome::NoConnection, true},
        {Outcome::Stalled, true},
        {Outcome::Failed, true},
        {Outcome::Refused, false},
        {Outcome::HttpStatus, false},
        {Outcome::TooLarge, false},
        {Outcome::Deadline, false},
        {Outcome::Cancelled, false},
        {Outcome::Redirect, false},
        {Outcome::LocalFile, false},
        {Outcome::CertificateRefused, false},
    };
    for (auto const& [outcome, retried] : cases)
        EXPECT_EQ(CurlTransfer::worthRetrying(outcome), retried) << static_cast<int>(outcome);
}

TEST(CurlTransferRules, TheProxyPortIsTheLeadingNumberOfItsTextWhenThatIsAPort) {
    struct Case {
        const char* text;
        long port;
    };
    const Case cases[] = {{"8080", 8080},
                          {"8080x", 8080},
                          {"", 0},
                          {"x8080", 0},
                          {" 3128", 3128},
                          {"80.5", 80},
                          {"-1", 0},
                          {"0", 0},
                          {"65535", 65535},
                          {"65536", 0},
                          {"99999999999999999999", 0}};
    for (auto const& c : cases) EXPECT_EQ(CurlTransfer::proxyPortOf(c.text), c.port) << '"' << c.text << '"';
}

TEST(CurlTransferRules, TheOriginOfAnAddressIsItsSchemeHostAndPort) {
    struct Case {
        const char* url;
        bool same;
    };
    const Case cases[] = {
        {"http://store.example/a/b", true},
        {"http://STORE.example:80/x", true},
        {"http://store.example:8080/x", false},
        {"https://store.example/x", false},
        {"http://other.example/x", false},
        {"ftp://store.example/x", false},
        {"http://store.example@other.example/", false},
        {"not a url", false},
    };
    for (auto const& c : cases)
        EXPECT_EQ(CurlTransfer::sameOrigin("http://store.example/", c.url), c.same) << c.url;
}

// --- The unit ---

class UnitTransferTest : public CurlTransferTest {
protected:
    void serve(std::string const& host, std::vector<std::string> options = {}) {
        options.insert(options.begin(), {"--mkdir", "presets"});
        fs::create_directories(_temp / "ftp");
        _peer = std::make_unique<rz4test::FtpPeer>(host, (_temp / "ftp").string(), options);
    }
    /// An upload of `bytes` (kept by the test until the next upload) to presets/name.
    std::unique_ptr<CurlTransfer> upload(std::string const& name, std::string bytes) {
        _bytes = std::move(bytes);
        auto transfer = CurlTransfer::unit(nullptr, _peer->host(), _peer->port(), "presets/" + name,
                                           limits(10 * 1024 * 1024, 20, 5));
        transfer->send(_bytes.data(), _bytes.size());
        return transfer;
    }
    /// The names in the served presets folder, hidden ones included.
    std::vector<std::string> onUnit() const { return unitpeer::namesIn(_temp / "ftp/presets"); }
    /// The log's commands that name a file, a temporary name written as "<temporary>".
    std::vector<std::string> fileCommands() const {
        return unitpeer::commandsOf(_peer->commands(), {"STOR", "RNFR", "RNTO", "DELE"});
    }
    std::unique_ptr<rz4test::FtpPeer> _peer;
    std::string _bytes;
};

TEST_F(UnitTransferTest, AnUploadGoesToATemporaryNameAndIsRenamedOverTheTargetWhenWhole) {
    serve("127.0.26.20");
    std::ofstream(_temp / "ftp/presets/Preset_7.preset") << "the slot before";
    std::string bytes(70000, 'p');
    auto transfer = upload("Preset_7.preset", bytes);
    EXPECT_EQ(UnitUpload(*transfer).perform(), Outcome::Done) << transfer->failureText();
    // The first upload to a unit asks whether it renames: RNFR of a name that is not there.
    EXPECT_EQ(fileCommands(), (std::vector<std::string>{"RNFR presets/<temporary>", "STOR <temporary>",
                                                        "RNFR <temporary>", "RNTO Preset_7.preset"}));
    std::ifstream in(_temp / "ftp/presets/Preset_7.preset");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
    EXPECT_EQ(onUnit(), std::vector<std::string>{"Preset_7.preset"});
}

// The removal of a cut upload runs on the upload's own session once the unit has answered its STOR
// (a cancel ends the data, so the unit answers), else on a new one once the upload's is closed:
// never beside it, since a unit that takes one session per client would refuse a second one and
// keep the temporary file. A short file is never renamed.
TEST_F(UnitTransferTest, AnUploadCutShortLeavesNeitherATemporaryFileNorAChangedTarget) {
    struct Case {
        const char* name;
        const char* host;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"cancelled", "127.0.26.21", {}},
        {"cancelled, one session", "127.0.26.30", {"--one-session"}},
    };
    for (Case const& c : cases) {
        serve(c.host, c.options);
        std::ofstream(_temp / "ftp/presets/Preset_7.preset") << "the slot before";
        auto transfer = upload("Preset_7.preset", std::string(8 * 1024 * 1024, 'p'));
        bool cancelled = false;
        int callsAfterCancel = 0;
        transfer->onProgress([&](long long done, long long) {
            if (cancelled) ++callsAfterCancel;
            cancelled = cancelled || done >= 256 * 1024;
            return !cancelled;
        });
        EXPECT_EQ(UnitUpload(*transfer).perform(), Outcome::Cancelled) << c.name << ": " << transfer->failureText();
        // The window keeps drawing while the removal runs: it reports through the same function.
        EXPECT_GT(callsAfterCancel, 0) << c.name << ": the removal ran without the progress function";
        EXPECT_EQ(fileCommands(), (std::vector<std::string>{"RNFR presets/<temporary>", "STOR <temporary>",
                                                            "DELE <temporary>"}))
            << c.name;
        EXPECT_EQ(onUnit(), std::vector<std::string>{"Preset_7.preset"}) << c.name;
        std::ifstream in(_temp / "ftp/presets/Preset_7.preset");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the slot before") << c.name;
        transfer.reset();
        _peer.reset();
    }
}

// A 421 answers the login of a session the unit will not serve: the unit is busy, and says why,
// never a stall; a session of its own may pass later.
TEST_F(UnitTransferTest, ASecondSessionTurnedAwayWith421IsTheUnitBusy) {
    serve("127.0.26.33", {"--one-session"});
    CurlHandle held = CurlHandle::make();
    ASSERT_TRUE(held);
    std::string top;
    auto first = CurlTransfer::unit(held.get(), _peer->host(), _peer->port(), "", limits(1000, 10, 5));
    first->listNamesOnly();
    first->receiveListingInto(top);
    ASSERT_EQ(UnitUpload(*first).perform(), Outcome::Done) << first->failureText();
    first.reset();  // its session stays open on the handle
    std::string listing;
    auto second = CurlTransfer::unit(nullptr, _peer->host(), _peer->port(), "presets/", limits(1000, 10, 5));
    second->listNamesOnly();
    second->receiveListingInto(listing);
    EXPECT_EQ(UnitUpload(*second).perform(), Outcome::Failed);
    EXPECT_EQ(second->failureText(), "the unit is busy: 421 Too many connections from the same IP address.");
    EXPECT_TRUE(CurlTransfer::worthRetrying(second->outcome()));
}

// A unit at its limit of clients greets with 421 in place of 220: that is its reply, busy in its own
// words and worth another try, for a listing as for an upload (whose first question meets it).
TEST_F(UnitTransferTest, AGreetingOf421IsTheUnitBusy) {
    serve("127.0.26.34", {"--greet-busy"});
    for (bool uploading : {false, true}) {
        std::string names;
        auto sent = uploading ? upload("Preset_4.preset", "a preset")
                              : CurlTransfer::unit(nullptr, _peer->host(), _peer->port(), "presets/",
                                                   limits(1000, 10, 5));
        if (!uploading) sent->receiveListingInto(names);
        EXPECT_EQ(UnitUpload(*sent).perform(), Outcome::Failed) << uploading;
        EXPECT_EQ(sent->failureText(), "the unit is busy: 421 There are too many connected users")
            << uploading;
        EXPECT_TRUE(CurlTransfer::worthRetrying(sent->outcome())) << uploading;
    }
    EXPECT_EQ(onUnit(), std::vector<std::string>{});
}

// A command the unit does not have (502) is its word for good: refused, never tried again.
TEST_F(UnitTransferTest, ACommandTheUnitLacksIsRefusedNotTriedAgain) {
    serve("127.0.26.35",
          {"--refuse-command", "DELE", "--refusal-code", "502", "--refusal", "Command not implemented."});
    std::ofstream(_temp / "ftp/presets/Preset_1.preset") << "kept";
    auto removal = CurlTransfer::unit(nullptr, _peer->host(), _peer->port(), "", limits(1000, 10, 5));
    removal->discardReceived();
    removal->commandAfter("DELE presets/Preset_1.preset");
    EXPECT_EQ(UnitUpload(*removal).perform(), Outcome::Refused);
    EXPECT_EQ(removal->failureText(), "the unit refused: 502 Command not implemented.");
    EXPECT_FALSE(CurlTransfer::worthRetrying(removal->outcome()));
    EXPECT_EQ(onUnit(), std::vector<std::string>{"Preset_1.preset"});
}

// An upload has one way onto the unit, UnitUpload's: the engine's own run refuses it, loudly, and
// sends nothing.
TEST_F(UnitTransferTest, AnUploadRunByTheEngineAloneIsRefusedAndSendsNothing) {
    serve("127.0.26.36");
    auto transfer = upload("Preset_4.preset", "a preset");
    EXPECT_EQ(transfer->perform(), Outcome::Failed);
    EXPECT_EQ(transfer->failureText(), "an upload is sent only by its own way");
    EXPECT_EQ(onUnit(), std::vector<std::string>{});
    EXPECT_EQ(fileCommands(), std::vector<std::string>{});
    EXPECT_EQ(UnitUpload(*transfer).perform(), Outcome::Done) << transfer->failureText();
    EXPECT_EQ(onUnit(), std::vector<std::string>{"Preset_4.preset"});
}

TEST_F(UnitTransferTest, ARefusalForGoodIsToldApartFromAPassingFailure) {
    serve("127.0.26.22", {"--fail-stor", "1", "--refuse-dele"});
    auto passing = upload("Preset_1.preset", "x");
    EXPECT_EQ(UnitUpload(*passing).perform(), Outcome::Failed) << "a 4xx reply may pass on a second try";
    EXPECT_TRUE(CurlTransfer::worthRetrying(passing->outcome()));
    auto refused = CurlTransfer::unit(nullptr, _peer->host(), _peer->port(), "", limits(1000, 10, 5));
    refused->discardReceived();
    refused->commandAfter("DELE presets/Preset_1.preset");
    EXPECT_EQ(UnitUpload(*refused).perform(), Outcome::Refused);
    EXPECT_EQ(refused->failureText(), "the unit refused: 550 Delete refused.");
    EXPECT_FALSE(CurlTransfer::worthRetrying(refused->outcome()));
    // A 5xx that speaks of the moment or the storage may pass too, and is worth another try.
    struct Case {
        const char* host;
        const char* code;
        const char* text;
    };
    for (Case const& c : {Case{"127.0.26.40", "550", "File busy."}, Case{"127.0.26.41", "552", "Quota exceeded."}}) {
        serve(c.host, {"--refuse-command", "DELE", "--refusal-code", c.code, "--refusal", c.text});
        auto busy = CurlTransfer::unit(nullptr, _peer->host(), _peer->port(), "", limits(1000, 10, 5));
        busy->discardReceived();
        busy->commandAfter("DELE presets/Preset_1.preset");
        EXPECT_EQ(UnitUpload(*busy).perform(), Outcome::Failed) << c.code;
        EXPECT_EQ(busy->failureText(), std::string("the unit refused: ") + c.code + " " + c.text);
        EXPECT_TRUE(CurlTransfer::worthRetrying(busy->outcome())) << c.code;
    }
}

// The unit's console may be up while its file server is not: a file server never reached is named by
// its address and port with what it did, and is worth another try.
TEST_F(UnitTransferTest, AFileServerThatRefusesOrNeverAnswersIsNamedWithWhatItDid) {
    const std::string refusing = "127.0.26.27";
    const unsigned int closed = rz4test::closedPort(refusing);
    serve("127.0.26.28", {"--silent"});
    struct Case {
        std::string host;
        unsigned int port;
        std::string says;
    };
    const std::string silent = _peer->host() + ":" + std::to_string(_peer->port());
    for (Case const& c :
         {Case{refusing, closed, refusing + ":" + std::to_string(closed) + " refused the connection"},
          Case{_peer->host(), _peer->port(), silent + " did not answer"}}) {
        auto transfer =
            CurlTransfer::unit(nullptr, c.host, c.port, "presets/Preset_4.preset", limits(1000, 1.5, 5));
        std::string body;
        transfer->receiveInto(body);
        EXPECT_EQ(UnitUpload(*transfer).perform(), Outcome::NoConnection) << c.says;
        EXPECT_EQ(transfer->failureText(), "the unit's file server " + c.says);
        EXPECT_TRUE(CurlTransfer::worthRetrying(transfer->outcome())) << c.says;
    }
}

TEST_F(UnitTransferTest, AUnitNeverReachedIsNoConnectionEvenWhenTheDeadlineEndsTheWait) {
    // A listener whose queue is full drops every further SYN: connecting hangs, as to a unit that
    // is switched off.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(0x7f001a17);  // 127.0.26.23
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(filler);
    }
    TransferLimits short_ = limits(1000, 1.5, 5);
    short_.connectSeconds = 30;
    auto transfer = CurlTransfer::unit(nullptr, "127.0.26.23", ntohs(address.sin_port), "presets/", short_);
    std::string body;
    transfer->receiveListingInto(body);
    EXPECT_EQ(UnitUpload(*transfer).perform(), Outcome::NoConnection);
    EXPECT_EQ(transfer->failureText(), "the unit's file server 127.0.26.23:" +
                                           std::to_string(ntohs(address.sin_port)) + " could not be reached");
    EXPECT_TRUE(CurlTransfer::worthRetrying(transfer->outcome()));
    for (int filler : fillers) ::close(filler);
    ::close(listener);
}

TEST_F(UnitTransferTest, AUnitThatAnsweredOnAKeptConnectionAndThenStalledIsNoLostConnection) {
    // The first transfer leaves its connection open on the handle; the second reuses it, opens no
    // connection of its own, and the unit never answers its CWD.
    serve("127.0.26.26", {"--stall", "CWD"});
    CurlHandle handle = CurlHandle::make();
    ASSERT_TRUE(handle);
    std::string top;
    auto first = CurlTransfer::unit(handle.get(), _peer->host(), _peer->port(), "", limits(1000, 10, 5));
    first->listNamesOnly();
    first->receiveListingInto(top);
    ASSERT_EQ(UnitUpload(*first).perform(), Outcome::Done) << first->failureText();
    first.reset();
    std::string presets;
    auto second =
        CurlTransfer::unit(handle.get(), _peer->host(), _peer->port(), "presets/", limits(1000, 1.5, 30));
    second->listNamesOnly();
    second->receiveListingInto(presets);
    EXPECT_EQ(UnitUpload(*second).perform(), Outcome::Deadline) << second->failureText();
    EXPECT_EQ(second->failureText(), "not done within 1.5 s");
    EXPECT_FALSE(CurlTransfer::worthRetrying(second->outcome()));
    second.reset();
}

TEST_F(UnitTransferTest, ANameThatAnAddressWouldReadAsSyntaxNamesOneFileThroughout) {
    serve("127.0.26.27");
    const std::string names[] = {"with blank.preset", "hash#1.preset",      "what?.preset",
                                 "per%41cent.preset", "slash%2Fnot.preset", "%.preset"};
    for (std::string const& name : names) {
        auto transfer = upload(name, "bytes of " + name);
        ASSERT_EQ(UnitUpload(*transfer).perform(), Outcome::Done) << name << ": " << transfer->failureText();
        EXPECT_EQ(onUnit(), std::vector<std::string>{name}) << "the upload and its rename: " << name;

        std::string listing;
        auto list =
            CurlTransfer::unit(nullptr, _peer->host(), _peer->port(), "presets/", limits(1000, 10, 5));
        list->listNamesOnly();
        list->receiveListingInto(listing);
        ASSERT_EQ(UnitUpload(*list).perform(), Outcome::Done) << name;
        EXPECT_EQ(listing, name + "\r\n") << "the listing: " << name;

        std::string received;
        auto download =
            CurlTransfer::unit(nullptr, _peer->host(), _peer->port(), "presets/" + name, limits(1000, 10, 5));
        download->receiveInto(received);
        EXPECT_EQ(UnitUpload(*download).perform(), Outcome::Done) << name << ": " << download->failureText();
        EXPECT_EQ(received, "bytes of " + name) << "the download: " << name;

        auto remove = CurlTransfer::unit(nullptr, _peer->host(), _peer->port(), "", limits(1000, 10, 5));
        remove->discardReceived();
        remove->commandAfter("DELE presets/" + name);
        EXPECT_EQ(UnitUpload(*remove).perform(), Outcome::Done) << name << ": " << remove->failureText();
        EXPECT_TRUE(onUnit().empty()) << "the delete: " << name;
    }
}

// A size query moves no byte of the file: the unit's SIZE answer, or a failure for a file it does
// not have.
TEST_F(UnitTransferTest, ASizeQueryGivesTheSizeTheUnitHoldsAndFailsForAFileItDoesNotHave) {
    serve("127.0.26.28");
    std::ofstream(_temp / "ftp/presets/updRZ4Tar") << std::string(123457, 'i');
    auto size =
        CurlTransfer::unit(nullptr, _peer->host(), _peer->port(), "presets/updRZ4Tar", limits(1000, 5, 5));
    size->askSizeOnly();
    EXPECT_EQ(UnitUpload(*size).perform(), Outcome::Done) << size->failureText();
    EXPECT_EQ(size->unitFileSize(), 123457);
    const std::vector<std::string> commands = _peer->commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "SIZE updRZ4Tar"), commands.end())
        << ::testing::PrintToString(commands);
    for (std::string const& command : commands) EXPECT_NE(command.rfind("RETR", 0), 0u) << command;

    auto missing =
        CurlTransfer::unit(nullptr, _peer->host(), _peer->port(), "presets/none", limits(1000, 5, 5));
    missing->askSizeOnly();
    EXPECT_NE(UnitUpload(*missing).perform(), Outcome::Done);
    EXPECT_EQ(missing->unitFileSize(), -1);
    EXPECT_FALSE(missing->failureText().empty());
}

TEST_F(UnitTransferTest, ACancelWhileACutUploadIsRemovedEndsItAsCancelledSoItIsNotTriedAgain) {
    // The unit never answers the STOR: the upload stalls, and its removal runs on a connection of
    // its own, during which the user asks to stop.
    serve("127.0.26.29", {"--stall", "STOR"});
    _bytes = "a preset";
    TransferLimits stalls = limits(1000, 20, 1);
    auto stalling =
        CurlTransfer::unit(nullptr, _peer->host(), _peer->port(), "presets/Preset_3.preset", stalls);
    stalling->send(_bytes.data(), _bytes.size());
    bool askedDuringRemoval = false;
    stalling->onProgress([&](long long, long long) {
        std::vector<std::string> commands = _peer->commands();
        askedDuringRemoval = std::count(commands.begin(), commands.end(), "USER rz4ftp") >= 2;
        return !askedDuringRemoval;
    });
    EXPECT_EQ(UnitUpload(*stalling).perform(), Outcome::Cancelled) << stalling->failureText();
    EXPECT_TRUE(askedDuringRemoval);
    EXPECT_FALSE(CurlTransfer::worthRetrying(stalling->outcome()));
    std::vector<std::string> commands = fileCommands();
    EXPECT_EQ(commands.back(), "DELE <temporary>") << "the removal still ran";
}

TEST_F(UnitTransferTest, AUnitTransferNeverGoesThroughAProxyOfTheEnvironment) {
    serve("127.0.26.24");
    std::string log = (_temp / "proxy.log").string();
    rz4test::HttpPeer proxy = rz4test::HttpPeer::proxy("127.0.26.25", log);
    for (const char* variable : {"all_proxy", "ALL_PROXY", "ftp_proxy", "FTP_PROXY"})
        setenv(variable, ("http://127.0.26.25:" + std::to_string(proxy.port())).c_str(), 1);
    std::string body;
    auto transfer =
        CurlTransfer::unit(nullptr, _peer->host(), _peer->port(), "presets/", limits(1000, 10, 5));
    transfer->listNamesOnly();
    transfer->receiveListingInto(body);
    Outcome outcome = UnitUpload(*transfer).perform();
    rz4test::clearProxyVariables();
    EXPECT_EQ(outcome, Outcome::Done) << transfer->failureText();
    EXPECT_TRUE(rz4test::readLines(log).empty()) << "the proxy was asked";
    std::vector<std::string> commands = _peer->commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "NLST"), commands.end());
}

TEST(TransferLimitsTest, TheOverrideOnlyShrinksAndIgnoresWhatItCannotRead) {
    std::string refused;
    TransferLimits parsed =
        TransferLimits::parseOverride("maxBytes=4096,deadline=2.5,stall=1,connect=2,entries=50", refused);
    EXPECT_EQ(refused, "");
    EXPECT_EQ(parsed.maxBytes, 4096u);
    EXPECT_DOUBLE_EQ(parsed.deadlineSeconds, 2.5);
    EXPECT_EQ(parsed.stallSeconds, 1);
    EXPECT_EQ(parsed.connectSeconds, 2);
    EXPECT_EQ(parsed.maxEntries, 50u);

    TransferLimits::parseOverride("maxBytes=-1,deadline=soon,stall=0.5,colour=red,entries", refused);
    EXPECT_EQ(refused, "maxBytes=-1, deadline=soon, stall=0.5, colour=red, entries");

    TransferLimits::setOverride(parsed);
    TransferLimits data = TransferLimits::dataFile();
    EXPECT_EQ(data.maxBytes, 4096u);
    EXPECT_DOUBLE_EQ(data.deadlineSeconds, 2.5);
    EXPECT_EQ(data.maxEntries, 0u) << "a kind without an entry cap gets none";
    EXPECT_EQ(TransferLimits::listing().maxEntries, 50u);
    TransferLimits huge;
    huge.maxBytes = 1ull << 40;
    TransferLimits::setOverride(huge);
    EXPECT_EQ(TransferLimits::dataFile().maxBytes, 16u * 1024 * 1024) << "never raised";
    TransferLimits::setOverride(TransferLimits());
    EXPECT_EQ(TransferLimits::listing().maxEntries, 10000u);
}

}  // namespace

// The engine hears what a peer said as it cut a transfer: the last reply on the control connection
// that the library closed unread, up to that reply's final line, and only when the peer cut it.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "transfer/CurlEngine.h"
#include "transfer/CurlHandle.h"

namespace {

/// A listening TCP socket on `host`, any port.
int listenOn(std::string const& host, unsigned short& port) {
    int const fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

void sendText(int fd, std::string const& text) {
    (void)::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
}

/// One line from `fd`, without its line end; "" at its end.
std::string readLine(int fd) {
    std::string line;
    char c = 0;
    while (::recv(fd, &c, 1, 0) == 1) {
        if (c == '\n') break;
        if (c != '\r') line += c;
    }
    return line;
}

/// An FTP server of one session that serves RETR by sending part of a file, then resets the data
/// connection (the library's receive fails) and, on the control connection, says `lastWords` in
/// the pieces given, a moment apart, before it closes.
class CuttingPeer {
public:
    CuttingPeer(std::string host, std::vector<std::string> lastWords)
        : _host(std::move(host)), _lastWords(std::move(lastWords)) {
        _listener = listenOn(_host, _port);
        if (_listener >= 0) _thread = std::thread([this] { serve(); });
    }
    ~CuttingPeer() {
        if (_listener >= 0) ::shutdown(_listener, SHUT_RDWR);
        if (_thread.joinable()) _thread.join();
        if (_listener >= 0) ::close(_listener);
    }
    bool ok() const { return _listener >= 0; }
    unsigned short port() const { return _port; }

private:
    void serve() {
        int const control = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (control < 0) return;
        sendText(control, "220 ready\r\n");
        int data = -1;
        for (std::string line = readLine(control); !line.empty(); line = readLine(control)) {
            std::string const verb = line.substr(0, line.find(' '));
            if (verb == "USER") {
                sendText(control, "331 password\r\n");
            } else if (verb == "PASS") {
                sendText(control, "230 in\r\n");
            } else if (verb == "PWD") {
                sendText(control, "257 \"/\"\r\n");
            } else if (verb == "EPSV") {
                unsigned short dataPort = 0;
                data = listenOn(_host, dataPort);
                sendText(control,
                         "229 Entering Extended Passive Mode (|||" + std::to_string(dataPort) + "|)\r\n");
            } else if (verb == "TYPE") {
                sendText(control, "200 binary\r\n");
            } else if (verb == "RETR" && data >= 0) {
                sendText(control, "150 here it comes\r\n");
                int const connection = ::accept4(data, nullptr, nullptr, SOCK_CLOEXEC);
                sendText(connection, std::string(1000, 'x'));
                // The peer's last words wait on the control connection while its data connection
                // is reset.
                sendText(control, _lastWords.front());
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                linger cut{1, 0};
                ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &cut, sizeof cut);
                ::close(connection);
                for (size_t i = 1; i < _lastWords.size(); ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(150));
                    sendText(control, _lastWords[i]);
                }
                readLine(control);  // until the client has closed it
                break;
            } else {
                sendText(control, "502 no\r\n");
            }
        }
        if (data >= 0) ::close(data);
        ::close(control);
    }

    std::string _host;
    std::vector<std::string> _lastWords;
    int _listener = -1;
    unsigned short _port = 0;
    std::thread _thread;
};

TEST(CurlEngine, APeerThatCutsATransferIsHeardToTheFinalLineOfItsReply) {
    struct Case {
        const char* name;
        std::vector<std::string> lastWords;  ///< as the peer sends them, a moment apart
        std::string heard;
    };
    const Case cases[] = {
        {"one line", {"451 Read error.\r\n"}, "451 Read error.\r\n"},
        // A line of the reply's code without the blank after it is not its final line.
        {"a reply of several lines",
         {"451-Read error\r\n", "451-on the disk\r\n", "451 0.041 seconds\r\n"},
         "451-Read error\r\n451-on the disk\r\n451 0.041 seconds\r\n"},
    };
    int n = 1;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        CuttingPeer peer("127.0.29." + std::to_string(n++), c.lastWords);
        ASSERT_TRUE(peer.ok());
        CurlHandle handle = CurlHandle::make();
        ASSERT_TRUE(handle);
        const std::string url =
            "ftp://127.0.29." + std::to_string(n - 1) + ":" + std::to_string(peer.port()) + "/f";
        curl_easy_setopt(handle.get(), CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle.get(), CURLOPT_USERPWD, "u:p");
        curl_easy_setopt(handle.get(), CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT, 20L);
        curl_easy_setopt(
            handle.get(), CURLOPT_WRITEFUNCTION,
            +[](char*, size_t size, size_t count, void*) { return size * count; });
        CurlEngine::hearClosing(handle.get(), peer.port(), 10.0);
        std::string engineError;
        const CURLcode code = CurlEngine::perform(handle.get(), engineError);
        EXPECT_EQ(code, CURLE_RECV_ERROR) << curl_easy_strerror(code);
        EXPECT_EQ(engineError, "");
        EXPECT_EQ(CurlEngine::heard(handle.get()), c.heard);
        EXPECT_EQ(CurlEngine::heard(handle.get()), "") << "what was heard is taken";
    }
}

}  // namespace

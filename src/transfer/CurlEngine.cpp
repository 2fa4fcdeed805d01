#include "transfer/CurlEngine.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "transfer/CurlTranscript.h"

namespace {

/// The longest the library is left waiting with no socket and no timer to wake it. Its own loop
/// waits a whole second there, and it does so on an FTP data connection whose passive reply came
/// early: a file that cannot be had then cost a second instead of a millisecond.
const int kLibraryPollMilliseconds = 5;

/// The most of a peer's last words kept: a reply line and then some.
const size_t kMostHeard = 4096;

struct Engine {
    CURLM* multi = nullptr;
    std::mutex socketsLock;
    std::set<curl_socket_t> sockets;
    /// Armed by hearClosing for the next perform: the port whose connections are heard as they close.
    long hearPort = 0;
    double hearSeconds = 0;
    /// During a perform: the port heard (0: none) and copies of its connections the library closed,
    /// which keep them open until heard. Under socketsLock.
    long hearingPort = 0;
    std::vector<int> closing;
    std::string heard;  ///< what the last perform heard so
};
/// Never destroyed: a handle released while the process ends (a static owner) still finds it.
std::mutex& enginesLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
std::map<CURL*, std::unique_ptr<Engine>>& handleEngines() {
    static auto* engines = new std::map<CURL*, std::unique_ptr<Engine>>;
    return *engines;
}

/// The user pointer is the engine: a kept connection is closed after its transfer has gone.
curl_socket_t openEngineSocket(void* user, curlsocktype, curl_sockaddr* address) {
    auto& engine = *static_cast<Engine*>(user);
    curl_socket_t socket = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (socket == CURL_SOCKET_BAD) return socket;
    std::lock_guard<std::mutex> hold(engine.socketsLock);
    engine.sockets.insert(socket);
    return socket;
}

/// The port of the peer at the other end of `socket`; 0 when it has none.
long peerPortOf(curl_socket_t socket) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    return 0;
}

int closeEngineSocket(void* user, curl_socket_t socket) {
    auto& engine = *static_cast<Engine*>(user);
    {
        std::lock_guard<std::mutex> hold(engine.socketsLock);
        engine.sockets.erase(socket);
        // A copy keeps the connection open, unread, until the perform has ended and heard it.
        if (engine.hearingPort > 0 && peerPortOf(socket) == engine.hearingPort) {
            int const copy = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
            if (copy >= 0) engine.closing.push_back(copy);
        }
    }
    return ::close(socket);
}

/// True once `text` holds the final line of an FTP reply ("451 ..." after any "451-..." lines).
bool holdsFinalReply(std::string const& text) {
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        if (CurlTranscript::isFinalReplyLine(text.substr(start, end - start))) return true;
    }
    return false;
}

/// What each of `sockets` still says up to a final reply line, its end, or `seconds` in all.
std::string hearAll(std::vector<int> const& sockets, double seconds) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point const deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::string heard;
    for (int socket : sockets) {
        std::string text;
        while (!holdsFinalReply(text) && text.size() < kMostHeard) {
            auto const left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd ready{socket, POLLIN, 0};
            int const polled = ::poll(&ready, 1, static_cast<int>(std::max<long long>(left, 0)));
            if (polled < 0 && errno == EINTR) continue;
            if (polled <= 0) break;
            char bytes[1024];
            ssize_t const got =
                ::recv(socket, bytes, std::min(sizeof bytes, kMostHeard - text.size()), MSG_DONTWAIT);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got <= 0) break;
            text.append(bytes, static_cast<size_t>(got));
        }
        heard += text;
    }
    return heard;
}

/// The engine of `handle`, made on first use; null when the library could not make one.
Engine* engineOf(CURL* handle) {
    std::lock_guard<std::mutex> hold(enginesLock());
    std::unique_ptr<Engine>& kept = handleEngines()[handle];
    if (!kept) {
        kept = std::make_unique<Engine>();
        kept->multi = curl_multi_init();
    }
    return kept.get();
}

/// The engine of `handle`, taken out of the map; null when it has none.
std::unique_ptr<Engine> takeEngine(CURL* handle) {
    std::lock_guard<std::mutex> hold(enginesLock());
    auto found = handleEngines().find(handle);
    if (found == handleEngines().end()) return nullptr;
    std::unique_ptr<Engine> engine = std::move(found->second);
    handleEngines().erase(found);
    return engine;
}

}  // namespace

CURLcode CurlEngine::perform(CURL* handle, std::string& engineError) {
    Engine* const engine = engineOf(handle);
    engine->heard.clear();
    long const hearPort = std::exchange(engine->hearPort, 0);
    double const hearSeconds = engine->hearSeconds;
    if (!engine->multi) {
        engineError = "no transfer engine";
        return CURLE_OUT_OF_MEMORY;
    }
    if (curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, &openEngineSocket) != CURLE_OK ||
        curl_easy_setopt(handle, CURLOPT_OPENSOCKETDATA, static_cast<void*>(engine)) != CURLE_OK ||
        curl_easy_setopt(handle, CURLOPT_CLOSESOCKETFUNCTION, &closeEngineSocket) != CURLE_OK ||
        curl_easy_setopt(handle, CURLOPT_CLOSESOCKETDATA, static_cast<void*>(engine)) != CURLE_OK) {
        engineError = "the engine's sockets were refused";
        return CURLE_FAILED_INIT;
    }
    if (CURLMcode added = curl_multi_add_handle(engine->multi, handle); added != CURLM_OK) {
        engineError = curl_multi_strerror(added);
        return added == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
    }
    {
        std::lock_guard<std::mutex> hold(engine->socketsLock);
        engine->hearingPort = hearPort;
    }
    // Only the library's own word on this handle is a result: a loop that ended without it failed.
    CURLcode result = CURLE_FAILED_INIT;
    bool finished = false;
    while (!finished) {
        int running = 0;
        CURLMcode state = curl_multi_perform(engine->multi, &running);
        if (state == CURLM_OK) {
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(engine->multi, &left)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == handle) {
                    result = message->data.result;
                    finished = true;
                }
            }
            if (finished) break;
            if (running == 0) {
                engineError = "the transfer ended with no result";
                break;
            }
            state = curl_multi_poll(engine->multi, nullptr, 0, kLibraryPollMilliseconds, nullptr);
        }
        if (state != CURLM_OK) {
            engineError = curl_multi_strerror(state);
            result = state == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
            break;
        }
    }
    curl_multi_remove_handle(engine->multi, handle);
    std::vector<int> closing;
    {
        std::lock_guard<std::mutex> hold(engine->socketsLock);
        engine->hearingPort = 0;
        closing.swap(engine->closing);
    }
    // Only a peer that cut the transfer has something left to say; any other end closes at once.
    if (result == CURLE_SEND_ERROR || result == CURLE_RECV_ERROR)
        engine->heard = hearAll(closing, hearSeconds);
    for (int socket : closing) ::close(socket);
    return result;
}

void CurlEngine::hearClosing(CURL* handle, long port, double waitSeconds) {
    Engine* const engine = engineOf(handle);
    engine->hearPort = port;
    engine->hearSeconds = waitSeconds;
}

std::string CurlEngine::heard(CURL* handle) {
    std::lock_guard<std::mutex> hold(enginesLock());
    auto found = handleEngines().find(handle);
    if (found == handleEngines().end()) return {};
    found->second->hearPort = 0;
    return std::exchange(found->second->heard, {});
}

void CurlEngine::drop(CURL* handle, int how) {
    std::unique_ptr<Engine> engine = takeEngine(handle);
    if (!engine) return;
    {
        std::lock_guard<std::mutex> hold(engine->socketsLock);
        for (curl_socket_t socket : engine->sockets) ::shutdown(socket, how);
    }
    if (engine->multi) curl_multi_cleanup(engine->multi);
}

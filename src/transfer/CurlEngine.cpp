#include "transfer/CurlEngine.h"

#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace {

/// The longest the library is left waiting with no socket and no timer to wake it. Its own loop
/// waits a whole second there, and it does so on an FTP data connection whose passive reply came
/// early: a file that cannot be had then cost a second instead of a millisecond.
const int kLibraryPollMilliseconds = 5;

struct Engine {
    CURLM* multi = nullptr;
    std::mutex socketsLock;
    std::set<curl_socket_t> sockets;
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

int closeEngineSocket(void* user, curl_socket_t socket) {
    auto& engine = *static_cast<Engine*>(user);
    {
        std::lock_guard<std::mutex> hold(engine.socketsLock);
        engine.sockets.erase(socket);
    }
    return ::close(socket);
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
    Engine* engine = nullptr;
    {
        std::lock_guard<std::mutex> hold(enginesLock());
        std::unique_ptr<Engine>& kept = handleEngines()[handle];
        if (!kept) {
            kept = std::make_unique<Engine>();
            kept->multi = curl_multi_init();
        }
        engine = kept.get();
    }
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
    CURLcode result = CURLE_OK;
    for (bool finished = false; !finished;) {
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
            if (finished || running == 0) break;
            state = curl_multi_poll(engine->multi, nullptr, 0, kLibraryPollMilliseconds, nullptr);
        }
        if (state != CURLM_OK) {
            engineError = curl_multi_strerror(state);
            result = state == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
            break;
        }
    }
    curl_multi_remove_handle(engine->multi, handle);
    return result;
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

#include "link/TarnhollowConsoleDiscovery.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <cassert>

#include "link/ConsoleProtocol.h"
#include "link/ControllerManager.h"

namespace Tarnhollow {

namespace asio = boost::asio;
using asio::ip::udp;

namespace {

char const* const kClassName = "\\\\Node\\AT\\Class_Name";
char const* const kInstanceName = "\\\\Node\\AT\\Instance_Name";
char const* const kSoftwareVersion = "\\\\Node\\AT\\Software_Version";

std::string addressText(TarnhollowConsoleDiscovery::IPv4Address const& address) {
    return asio::ip::address_v4(address).to_string();
}

}  // namespace

/// The event loop of one run of the discovery thread.
struct TarnhollowConsoleDiscovery::Service {
    asio::io_context io;
};

/// The asio objects of the discovery thread, created, used and closed on it.
struct TarnhollowConsoleDiscovery::Loop {
    explicit Loop(asio::io_context& io) : socket(io), timer(io), backoff(io) {}

    udp::socket socket;
    asio::steady_timer timer;
    asio::steady_timer backoff;
    std::array<char, kReceiveBufferSize> buffer{};
    udp::endpoint sender;
};

// ============================================================================================
// The datagrams
// ============================================================================================

std::string const& TarnhollowConsoleDiscovery::queryDatagram() {
    // The paths go unquoted; the unit reads them as plain tokens.
    static const std::string query =
        std::string("delay 1000\nget ") + kClassName + "\nget " + kInstanceName + "\nget " + kSoftwareVersion;
    return query;
}

DiscoveredDeviceInfo TarnhollowConsoleDiscovery::parseReply(char const* bytes, size_t count) {
    DiscoveredDeviceInfo info;
    std::vector<ConsoleString> tokens;
    size_t start = 0;
    while (start < count) {
        size_t end = start;
        while (end < count && bytes[end] != '\n') ++end;
        OV4::KivString line(bytes + start, end - start);
        start = end + 1;
        tokens.clear();
        consoleTokenise(line, tokens);
        if (tokens.size() < 3 || !(tokens[0] == "get")) continue;
        if (tokens[1] == kClassName) {
            info.className = tokens[2].toString();
        } else if (tokens[1] == kInstanceName) {
            info.instanceName = tokens[2].toString();
        } else if (tokens[1] == kSoftwareVersion) {
            info.softwareVersion = tokens[2].toString();
        }
    }
    return info;
}

// ============================================================================================
// Life (GUI thread)
// ============================================================================================

TarnhollowConsoleDiscovery::TarnhollowConsoleDiscovery(ControllerManager& manager)
    : TarnhollowConsoleDiscovery(manager, Timing{}) {}

TarnhollowConsoleDiscovery::TarnhollowConsoleDiscovery(ControllerManager& manager, Timing const& timing)
    : _manager(manager), _timing(timing) {}

TarnhollowConsoleDiscovery::~TarnhollowConsoleDiscovery() {
    stop();
}

void TarnhollowConsoleDiscovery::start(OV4::KivString const& localAddress) {
    stop();
    try {
        _stop.store(false);
        _service = std::make_unique<Service>();
        auto ready = std::make_shared<std::promise<bool>>();
        std::future<bool> started = ready->get_future();
        _thread = std::thread(&TarnhollowConsoleDiscovery::run, this, std::string(localAddress), ready);
        if (!started.get()) {
            _thread.join();
            _thread = std::thread();
            _service.reset();
        }
    } catch (...) {
        // A discovery that cannot start stays silent and inert; stop still works.
        if (_thread.joinable()) _thread.join();
        _thread = std::thread();
        _service.reset();
    }
}

void TarnhollowConsoleDiscovery::stop() {
    assert(!_thread.joinable() || _thread.get_id() != std::this_thread::get_id());
    _stop.store(true);
    // io_context::stop is safe from any thread; the loop then closes its socket and timers itself
    // as the thread leaves, so no asio object is touched from two threads.
    if (_service) _service->io.stop();
    if (_thread.joinable()) _thread.join();
    _thread = std::thread();
    _service.reset();

    std::vector<NetPath> gone;
    {
        std::lock_guard<std::recursive_mutex> lock(_mutex);
        for (auto const& entry : _knownUnits) gone.push_back(entry.first);
        _knownUnits.clear();
        _newUnits.clear();
        _byAge.clear();
        _ageOf.clear();
    }
    for (auto const& key : gone) _manager.deviceHasGone(key);
}

void TarnhollowConsoleDiscovery::process() {
    std::vector<std::pair<NetPath, DiscoveredDeviceInfo>> heard;
    std::vector<NetPath> gone;
    {
        std::lock_guard<std::recursive_mutex> lock(_mutex);
        for (auto const& entry : _newUnits) {
            _knownUnits[entry.first] = entry.second;
            heard.push_back(entry);
        }
        _newUnits.clear();
        for (auto it = _knownUnits.begin(); it != _knownUnits.end();) {
            if (it->second.timeToLive == 0) {
                gone.push_back(it->first);
                // A unit forgotten to make room is out of the age order already.
                auto age = _ageOf.find(it->first);
                if (age != _ageOf.end()) {
                    _byAge.erase(age->second);
                    _ageOf.erase(age);
                }
                it = _knownUnits.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Reported outside the discovery's mutex, so that no lock order ties it to the manager's.
    for (auto const& [key, info] : heard) _manager.deviceDiscoved(key, info);
    for (auto const& key : gone) _manager.deviceHasGone(key);
}

void TarnhollowConsoleDiscovery::stepRound() {
    if (!_service || !_timing.stepped) return;
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    asio::post(_service->io, [this, done] {
        if (_loop) onRound(*_loop);
        done->set_value();
    });
    // A loop that has ended runs nothing more; the wait is only a hang guard for that case.
    finished.wait_for(std::chrono::seconds(10));
}

// ============================================================================================
// The discovery thread
// ============================================================================================

void TarnhollowConsoleDiscovery::run(std::string localAddress, std::shared_ptr<std::promise<bool>> ready) {
    bool announced = false;
    try {
        Loop loop(_service->io);
        loop.socket.open(udp::v4());
        if (!localAddress.empty())
            loop.socket.bind(udp::endpoint(asio::ip::make_address_v4(localAddress), 0));
        loop.socket.set_option(asio::socket_base::broadcast(true));
        _loop = &loop;
        ready->set_value(true);
        announced = true;
        if (!_timing.stepped) armTimer(loop, _timing.firstQuery);
        receiveNext(loop);
        _service->io.run();
        _loop = nullptr;
        boost::system::error_code ignored;
        loop.timer.cancel();
        loop.backoff.cancel();
        loop.socket.close(ignored);
    } catch (...) {
        _loop = nullptr;
        if (!announced) ready->set_value(false);
    }
}

void TarnhollowConsoleDiscovery::trace(std::string const& text) {
    if (_manager.traceCallback) _manager.traceCallback(text);
}

void TarnhollowConsoleDiscovery::armTimer(Loop& loop, std::chrono::milliseconds delay) {
    loop.timer.expires_after(delay);
    loop.timer.async_wait([this, &loop](boost::system::error_code const& error) {
        if (error || _stop.load()) return;
        onRound(loop);
    });
}

void TarnhollowConsoleDiscovery::onRound(Loop& loop) {
    if (_stop.load()) return;
    // Nothing may escape a handler: it would end the event loop and with it every later round.
    try {
        std::vector<IPv4Address> destinations;
        {
            std::lock_guard<std::recursive_mutex> lock(_mutex);
            for (auto& entry : _knownUnits) {
                if (entry.second.timeToLive != 0) --entry.second.timeToLive;
            }
            destinations = _endPoints;
        }
        std::string const& query = queryDatagram();
        for (auto const& destination : destinations) {
            // One destination that fails (an interface gone, a refused broadcast) must not end the
            // queries to the others: each send reports into its own error code.
            boost::system::error_code error;
            if (_sendCheck && !_sendCheck(destination)) {
                error = asio::error::network_unreachable;
            } else {
                udp::endpoint to(asio::ip::address_v4(destination), kPort);
                loop.socket.send_to(asio::buffer(query), to, 0, error);
            }
            if (error)
                trace("Discovery query to " + addressText(destination) + " failed: " + error.message() +
                      "\n");
        }
    } catch (...) {
    }
    if (!_timing.stepped) armTimer(loop, _timing.interval);
}

void TarnhollowConsoleDiscovery::receiveNext(Loop& loop) {
    loop.socket.async_receive_from(asio::buffer(loop.buffer), loop.sender,
                                   [this, &loop](boost::system::error_code const& error, size_t bytes) {
                                       onReceive(loop, error, bytes);
                                   });
}

void TarnhollowConsoleDiscovery::onReceive(Loop& loop, boost::system::error_code error, size_t bytes) {
    if (_stop.load() || error == asio::error::operation_aborted) return;
    if (!error && _receiveCheck && !_receiveCheck()) error = asio::error::connection_refused;
    if (error) {
        // A lasting error would complete every receive at once; wait before asking again.
        try {
            trace("Discovery receive failed: " + error.message() + "\n");
        } catch (...) {
        }
        loop.backoff.expires_after(_timing.receiveBackoff);
        loop.backoff.async_wait([this, &loop](boost::system::error_code const& waited) {
            if (waited || _stop.load()) return;
            receiveNext(loop);
        });
        return;
    }
    try {
        if (bytes > 0) record(parseReply(loop.buffer.data(), bytes), loop.sender.address().to_string());
    } catch (...) {
    }
    receiveNext(loop);
}

void TarnhollowConsoleDiscovery::record(DiscoveredDeviceInfo const& info, std::string const& sender) {
    NetPath key;
    key.setNode(sender);
    {
        std::lock_guard<std::recursive_mutex> lock(_mutex);
        auto known = _knownUnits.find(key);
        if (known != _knownUnits.end() && known->second.equals(info)) {
            known->second = info;
        } else {
            _newUnits[key] = info;
        }
        touch(key);
    }
    // Called with no lock held: a work callback that takes the manager's mutex cannot deadlock with
    // process, which holds the manager's mutex while it takes the discovery's.
    if (_manager.workCallback) _manager.workCallback();
}

void TarnhollowConsoleDiscovery::touch(NetPath const& key) {
    auto age = _ageOf.find(key);
    if (age != _ageOf.end()) {
        _byAge.splice(_byAge.end(), _byAge, age->second);
        return;
    }
    _ageOf.emplace(key, _byAge.insert(_byAge.end(), key));
    if (_byAge.size() <= kMaxUnits) return;
    const NetPath oldest = _byAge.front();
    _byAge.pop_front();
    _ageOf.erase(oldest);
    _newUnits.erase(oldest);
    auto known = _knownUnits.find(oldest);
    if (known != _knownUnits.end()) known->second.timeToLive = 0;
}

}  // namespace Tarnhollow

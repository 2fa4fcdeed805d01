// Test support for the console connection against the fake unit on loopback: a manager whose
// connections retry quickly, frames pumped under a hang guard, and a thread-safe trace.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include "tests/link/LinkTestSupport.h"
#include "tools/fakeunit/FakeUnit.h"

namespace linktest {

using fakeunit::FakeUnit;
using fakeunit::UnitTable;
using namespace std::chrono_literals;

inline const std::string kGain = R"(\Preset\InputGain\SV\Gain)";
inline const std::string kGainLine = "\"\\\\Preset\\InputGain\\SV\\Gain";
inline const auto kGuard = 10s;

inline UnitTable fixture() {
    return UnitTable::load(RZ4_FIXTURES_DIR "/unit.xml");
}

inline NetPath node(const std::string& address) {
    NetPath p;
    p.setNode(address);
    return p;
}

inline NetPath at(const std::string& address, const std::string& rest) {
    NetPath p;
    p.parse("\\\\" + address + rest, NetPath::NP_CONSOLE, true);
    return p;
}

/// Runs `call` on another thread and waits for it within the hang guard. A call that hangs ends the
/// test program: its thread still refers to the test's objects, so the test cannot go on.
inline bool returnsWithinGuard(std::function<void()> call) {
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    std::thread([call = std::move(call), done] {
        call();
        done->set_value();
    }).detach();
    if (finished.wait_for(kGuard) == std::future_status::ready) return true;
    std::fprintf(stderr, "hang: the call did not return within the guard\n");
    std::abort();
}

/// A manager whose connections retry quickly, with a thread-safe trace.
class LiveLink : public ::testing::Test {
protected:
    LiveLink() : unit(fixture()) {
        unit.start();
        address = unit.address();
        manager.workCallback = [] {};
        manager.traceCallback = [this](std::string const& text) {
            std::lock_guard<std::mutex> lock(traceMutex);
            traces.push_back(text);
        };
        manager.setConnectionFactory([this](ControllerManager& m, NetPath const& key) {
            auto device = std::make_shared<TarnhollowConsoleDevice>(m, key, "19272");
            device->setRetryInterval(retryInterval);
            device->setConnectTimeout(connectTimeout);
            if (configure) configure(*device);
            made.push_back(device);
            return device;
        });
    }

    /// Runs frames until `condition` holds; false when the hang guard ran out.
    bool pumpUntil(std::function<bool()> const& condition) {
        const auto deadline = std::chrono::steady_clock::now() + kGuard;
        while (std::chrono::steady_clock::now() < deadline) {
            manager.process();
            if (condition()) return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    bool traced(const std::string& text) {
        std::lock_guard<std::mutex> lock(traceMutex);
        return std::find(traces.begin(), traces.end(), text) != traces.end();
    }

    FakeUnit unit;
    std::string address;
    std::chrono::milliseconds retryInterval = 20ms;
    std::chrono::milliseconds connectTimeout = 5s;
    /// Runs on each connection the manager makes, before it starts.
    std::function<void(TarnhollowConsoleDevice&)> configure;
    std::vector<std::weak_ptr<TarnhollowConsoleDevice>> made;
    std::mutex traceMutex;
    Lines traces;
    ControllerManager manager;
};

}  // namespace linktest

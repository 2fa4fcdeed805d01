// The executable's reboot sender through the real device link, against a fake unit on loopback: sent
// from the main thread and from a worker while the main thread runs its frames. ThreadSanitizer's
// build runs these too.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app/AppServices.h"
#include "controls/binding/ControlServices.h"
#include "core/Diagnostics.h"
#include "framework/model/runtime/CCDirector.h"
#include "framework/model/runtime/CCScheduler.h"
#include "link/ControllerManager.h"
#include "tools/fakeunit/FakeUnit.h"
#include "tools/fakeunit/UnitTable.h"

namespace {

using fakeunit::FakeUnit;
using fakeunit::UnitTable;
using fakeunit::UnitVariable;

const std::string kReboot = "\\\\Node\\SV\\Reboot";

/// The test unit, started, its reboot variable at "No".
std::unique_ptr<FakeUnit> startUnit() {
    auto unit = std::make_unique<FakeUnit>(UnitTable::load(RZ4_FIXTURES_DIR "/unit.xml"));
    UnitVariable reboot;
    reboot.path = kReboot;
    reboot.isString = true;
    reboot.text = "No";
    unit->setVariable(reboot);
    unit->start();
    return unit;
}

TEST(AppServices, TheRebootSenderSetsTheUnitsRebootVariableToYes) {
    const std::unique_ptr<FakeUnit> unit = startUnit();
    Tarnhollow::ControllerManager& manager = *ControlServices::getCtrlMgr();
    manager.workCallback = [] {};

    AppServices::sendReboot(unit->address());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (unit->variable(kReboot).text != "Yes" && std::chrono::steady_clock::now() < deadline) {
        manager.process();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(unit->variable(kReboot).text, "Yes");
    EXPECT_TRUE(unit->waitForLine("set \"\\\\Node\\SV\\Reboot\\$\" \"Yes\""));
    EXPECT_EQ(unit->loginsAccepted(), 1);
    manager.reset();
}

// The unit restarts on its reboot and drops the connection; the user connects again and later
// ends the application: nothing is owed to that unit any more, so the exit neither waits for an
// answer nor says that none came.
TEST(AppServices, AnExitWaitsForNoRebootWhoseConnectionHasDropped) {
    const std::unique_ptr<FakeUnit> unit = startUnit();
    AppServices::watchReboots();
    Tarnhollow::ControllerManager& manager = *ControlServices::getCtrlMgr();
    manager.workCallback = [] {};
    Tarnhollow::NetPath node;
    node.setNode(unit->address());
    // One frame: the link's lines, then the scheduled updates.
    auto frame = [&manager] {
        manager.process();
        fw::CCDirector::sharedDirector()->getScheduler()->update(1.f / 60.f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    auto frameUntil = [&frame](auto done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline) frame();
        return done();
    };

    AppServices::sendReboot(unit->address());
    ASSERT_TRUE(frameUntil([&] { return unit->variable(kReboot).text == "Yes"; }));
    // The unit drops its connections as it restarts, and the link sees it gone.
    ASSERT_TRUE(frameUntil([&] { return !manager.isConnected(node); }));
    // Connecting anew, as the discovery screen does, until the restarted unit listens again.
    ASSERT_TRUE(frameUntil([&] {
        manager.reset();
        manager.connectDevice(node);
        for (int i = 0; i < 100 && !manager.isConnected(node); ++i) {
            manager.process();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return manager.isConnected(node);
    }));

    std::string errors;
    diag::setHandler([&errors](diag::Level level, std::string const& text) {
        if (level == diag::Level::Error) errors += text;
    });
    AppServices::shutdown();
    diag::setHandler({});
    EXPECT_EQ(errors.find("did not answer the reboot"), std::string::npos) << errors;
    manager.reset();
}

// The firmware update sends the reboot from its worker while the main thread runs its frames, the
// watch among them: the unit gets it, and the exit after its answer waits for nothing.
TEST(AppServices, ARebootSentFromAWorkerReachesTheUnitWhileTheMainThreadRunsItsFrames) {
    const std::unique_ptr<FakeUnit> unit = startUnit();
    AppServices::watchReboots();
    Tarnhollow::ControllerManager& manager = *ControlServices::getCtrlMgr();
    manager.workCallback = [] {};

    // The worker sends once the main thread's frames are running, so that frames run before, while
    // and after it sends; until it has sent they do no work of the link's, whose lock would order
    // them with the worker: only the watch looks.
    std::atomic<int> frames{0};
    std::atomic<bool> sent{false};
    std::thread worker([&unit, &frames, &sent] {
        while (frames < 3) std::this_thread::yield();
        AppServices::sendReboot(unit->address());
        sent = true;
    });
    auto frame = [] { fw::CCDirector::sharedDirector()->getScheduler()->update(1.f / 60.f); };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!sent && std::chrono::steady_clock::now() < deadline) {
        frame();
        ++frames;
    }
    frames = 3;  // a main thread out of time still lets the worker end
    while (unit->variable(kReboot).text != "Yes" && std::chrono::steady_clock::now() < deadline) {
        manager.process();
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    EXPECT_EQ(unit->variable(kReboot).text, "Yes");

    std::string errors;
    diag::setHandler([&errors](diag::Level level, std::string const& text) {
        if (level == diag::Level::Error) errors += text;
    });
    AppServices::shutdown();
    diag::setHandler({});
    EXPECT_EQ(errors, "");
    manager.reset();
}

}  // namespace

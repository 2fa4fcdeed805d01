// The reboot the firmware update asks for, and the application's wait for it at its end: the part of
// AppServices that runs on the update's worker and the main thread, apart from the screens install()
// registers, so that ThreadSanitizer's build runs it with the device link alone.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/AppServices.h"
#include "controls/binding/ControlServices.h"
#include "core/Diagnostics.h"
#include "core/values/KivValue.h"
#include "framework/model/base/CCObject.h"
#include "framework/model/runtime/CCDirector.h"
#include "framework/model/runtime/CCScheduler.h"
#include "link/ControllerManager.h"
#include "link/GuiSV.h"
#include "link/NetPath.h"
#include "shell/FirmwareService.h"

namespace {

/// The "Reboot" mirror of the latest reboot still owed an answer, and its unit; written on the
/// upload's worker, read and cleared on the main thread, always under the manager's lock.
struct SentReboot {
    std::shared_ptr<Tarnhollow::GuiSV> mirror;
    Tarnhollow::NetPath unit;
};

SentReboot& sentReboot() {
    static SentReboot sent;
    return sent;
}

/// Whether sentReboot() holds a reboot; changed only under the manager's lock, with it. The watch
/// reads it each frame without the lock: a frame that owes nothing takes no lock.
std::atomic<bool> rebootOwed{false};

void forgetTheReboot() {
    sentReboot() = SentReboot();
    rebootOwed.store(false, std::memory_order_release);
}

/// True once the reboot sent no longer needs the application: the unit answered it (its reply
/// comes back as the new value) or its connection dropped (the unit restarts; a connection made
/// since is another one, to a unit that has restarted). The manager's lock is held.
bool rebootSettled(SentReboot const& sent, Tarnhollow::ControllerManager& manager) {
    return (sent.mirror->isCurrentValueValid(Tarnhollow::SV_ASPECT_STRING) &&
            sent.mirror->getCurrentValue(Tarnhollow::SV_ASPECT_STRING).toString() == "Yes") ||
           !manager.isConnected(sent.unit);
}

/// Forgets the reboot sent as soon as it is settled, each frame on the main thread: a later exit
/// then waits for nothing it does not owe.
class RebootWatch : public fw::CCObject {
public:
    void update(float) override {
        // A reboot sent after this look is seen the next frame.
        if (!rebootOwed.load(std::memory_order_acquire)) return;
        Tarnhollow::ControllerManager& manager = *ControlServices::getCtrlMgr();
        std::lock_guard<std::recursive_mutex> lock(manager.getMutex());
        SentReboot& sent = sentReboot();
        if (sent.mirror && rebootSettled(sent, manager)) forgetTheReboot();
    }
};

/// The link's output thread writes the reboot a moment after it is queued, and stopping the link
/// closes the socket at once: the application ends only once the reboot is settled, or the wait is
/// over.
void waitForTheRebootToLeave() {
    Tarnhollow::ControllerManager& manager = *ControlServices::getCtrlMgr();
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(AppServices::REBOOT_ANSWER_SECONDS);
    for (;;) {
        {
            std::lock_guard<std::recursive_mutex> lock(manager.getMutex());
            SentReboot& sent = sentReboot();
            if (!sent.mirror) return;
            manager.process();
            if (rebootSettled(sent, manager)) {
                forgetTheReboot();
                return;
            }
            if (std::chrono::steady_clock::now() >= until) {
                diag::error("rz4control: the unit did not answer the reboot");
                forgetTheReboot();
                return;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

void AppServices::watchReboots() {
    // Made once and kept for the run, as the scheduler's target.
    static RebootWatch* watch = new RebootWatch();
    fw::CCDirector::sharedDirector()->getScheduler()->scheduleUpdateForTarget(watch, 0, false);
}

void AppServices::sendReboot(std::string const& address) {
    Tarnhollow::ControllerManager& manager = *ControlServices::getCtrlMgr();
    Tarnhollow::NetPath path;
    path.setNode(address);
    path.setVD("Node");
    path.setSV("Reboot");
    std::lock_guard<std::recursive_mutex> lock(manager.getMutex());
    std::shared_ptr<Tarnhollow::GuiSV> reboot = manager.getSV(path, 0, Tarnhollow::GuiSV::kKeepRawDataType);
    reboot->setValue(Tarnhollow::SV_ASPECT_STRING, OV4::KivValue(OV4::KivString("Yes")));
    Tarnhollow::NetPath unit;
    unit.setNode(address);
    sentReboot() = SentReboot{reboot, unit};
    rebootOwed.store(true, std::memory_order_release);
}

void AppServices::shutdown() {
    if (FirmwareService* firmware = FirmwareService::getInstance()) firmware->shutdown();
    waitForTheRebootToLeave();
}

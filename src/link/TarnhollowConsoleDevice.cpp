#include "TarnhollowConsoleDevice.h"

#include <cassert>
#include <iostream>

#include "ControllerManager.h"
#include "TarnhollowConsoleGuiSV.h"

namespace Tarnhollow {

namespace {
const char kDuplicateText[] = "ASYNCGET duplication!";
}

// ============================================================================================
// Construction
// ============================================================================================

TarnhollowConsoleDevice::TarnhollowConsoleDevice(ControllerManager& manager, NetPath const& node,
                                                 std::string const& service)
    : DeviceInfo(manager), _service(service), _mirrors(11) {
    OV4::KivString host;
    node.getNode(host);
    _host = host;
}

TarnhollowConsoleDevice::~TarnhollowConsoleDevice() = default;

// ============================================================================================
// Mirrors
// ============================================================================================

std::shared_ptr<GuiSV> TarnhollowConsoleDevice::getSV(std::shared_ptr<DeviceInfo> const& self,
                                                      NetPath const& path, uint32_t flags, int rawDataType) {
    assert(self.get() == this);
    NetPath key = path;
    key.clearNode();
    std::weak_ptr<TarnhollowConsoleGuiSV>& entry = _mirrors[key];
    std::shared_ptr<TarnhollowConsoleGuiSV> mirror = entry.lock();
    if (!mirror) {
        mirror = std::make_shared<TarnhollowConsoleGuiSV>(
            std::static_pointer_cast<TarnhollowConsoleDevice>(self), key, flags);
        entry = mirror;
    }
    if (rawDataType != GuiSV::kKeepRawDataType)
        mirror->setRawDataType(static_cast<OV4::KivDataType>(rawDataType));
    return mirror;
}

std::vector<std::shared_ptr<TarnhollowConsoleGuiSV>> TarnhollowConsoleDevice::liveMirrors() const {
    // A copy with strong references: callbacks fired during a walk may call getSV (which grows the
    // table) or drop a mirror's last binding.
    std::vector<std::shared_ptr<TarnhollowConsoleGuiSV>> live;
    live.reserve(_mirrors.size());
    for (const auto& entry : _mirrors) {
        if (auto mirror = entry.second.lock()) live.push_back(std::move(mirror));
    }
    return live;
}

void TarnhollowConsoleDevice::resubscribeAll() {
    for (const auto& mirror : liveMirrors()) mirror->resubscribe();
}

void TarnhollowConsoleDevice::start() {
    resubscribeAll();
}

void TarnhollowConsoleDevice::stop() {
    _mirrors.clear();
    _choiceTarget.reset();
}

// ============================================================================================
// Queues
// ============================================================================================

void TarnhollowConsoleDevice::sendMsgToOutputQueue(OV4::KivString const& line) {
    std::lock_guard<std::mutex> lock(_outputMutex);
    _outputQueue.push_back(line);
    _outputReady.notify_one();
}

void TarnhollowConsoleDevice::sendMsgToAsyncOutputQueue(OV4::KivString const& line) {
    std::lock_guard<std::mutex> lock(_outputMutex);
    bool duplicate = false;
    for (const auto& queued : _outputQueue) {
        if (queued == line) {
            duplicate = true;
            break;
        }
    }
    if (duplicate) {
        std::cout << kDuplicateText << std::endl;
        trace(kDuplicateText);
    } else {
        _outputQueue.push_back(line);
    }
    _outputReady.notify_one();
}

void TarnhollowConsoleDevice::pushReceivedLine(OV4::KivString line) {
    std::lock_guard<std::mutex> lock(_inputMutex);
    _inputQueue.push_back(std::move(line));
}

bool TarnhollowConsoleDevice::popOutputLine(OV4::KivString& line) {
    std::lock_guard<std::mutex> lock(_outputMutex);
    if (_outputQueue.empty()) return false;
    line = std::move(_outputQueue.front());
    _outputQueue.pop_front();
    return true;
}

void TarnhollowConsoleDevice::connectionLost() {
    _resetDone = false;
    _needsReset = true;
}

void TarnhollowConsoleDevice::trace(std::string const& text) const {
    if (_manager.traceCallback) _manager.traceCallback(text);
}

// ============================================================================================
// Dispatch
// ============================================================================================

void TarnhollowConsoleDevice::process() {
    // A callback that calls process again would clobber the line being applied; the outer call goes
    // on with the lines anyway.
    if (_processing) return;
    struct Busy {
        bool& flag;
        explicit Busy(bool& f) : flag(f) { flag = true; }
        ~Busy() { flag = false; }
    } busy(_processing);

    // Only the lines present now: a fast unit answering auto-poll meters would otherwise keep this
    // loop, and the frame, going for ever.
    _batch.clear();
    {
        std::lock_guard<std::mutex> lock(_inputMutex);
        _batch.swap(_inputQueue);
    }
    for (const OV4::KivString& line : _batch) {
        try {
            dispatchLine(line);
        } catch (std::exception const& e) {
            trace(std::string("EXCEPTION in deviceInputThread() : )") + e.what());
        }
    }
    _batch.clear();

    if (_needsReset) {
        bool drained;
        {
            std::lock_guard<std::mutex> lock(_inputMutex);
            drained = _inputQueue.empty();
        }
        if (drained) resetAfterLostConnection();
    }
}

void TarnhollowConsoleDevice::dispatchLine(OV4::KivString const& line) {
    _tokens.clear();
    consoleTokenise(line, _tokens);
    const ConsoleCommand command = classifyConsoleLine(_tokens);

    if (_choiceTarget) {
        if (_tokens.size() == 1 && _tokens[0] == "endlc") {
            const std::shared_ptr<TarnhollowConsoleGuiSV> target = std::move(_choiceTarget);
            _choiceTarget.reset();
            target->fireCallbacks(SV_ASPECT_ENUMS, SV_ASPECT_ENUMS);
        } else {
            // Every line inside a list is a choice, and is then handled like any other line.
            _choiceTarget->appendChoice(choiceEntry(line));
        }
    }

    const bool opensList = command == CONSOLE_NONE && _tokens.size() >= 2 && _tokens[0] == "lc";
    if (command == CONSOLE_NONE && !opensList) return;

    _tokens[1].copyTo(_pathText);
    _path.parse(_pathText, NetPath::NP_CONSOLE, false);
    _path.clearNode();
    auto it = _mirrors.find(_path);
    if (it == _mirrors.end()) return;
    // Held for the whole line: its callbacks may drop the last binding of the mirror.
    std::shared_ptr<TarnhollowConsoleGuiSV> mirror = it->second.lock();
    if (!mirror) {
        _mirrors.erase(it);
        return;
    }
    if (opensList) {
        mirror->openChoiceList();
        _choiceTarget = std::move(mirror);
        return;
    }
    const NetPathElement sv = _path.getElements()[3];
    const bool hasSV = sv.getType() == NetPathElement::NP_SV && sv.getLength() > 0;
    mirror->applyLine(command, aspectOfPathToken(_tokens[1], hasSV), _tokens);
}

void TarnhollowConsoleDevice::resetAfterLostConnection() {
    _needsReset = false;
    for (const auto& mirror : liveMirrors()) {
        try {
            mirror->reset(false);
        } catch (std::exception const& e) {
            // One failing callback must not keep the other mirrors from being reset, nor the
            // connection from coming back.
            trace(std::string("EXCEPTION in reset : ") + e.what());
        }
    }
    {
        std::lock_guard<std::mutex> lock(_outputMutex);
        _outputQueue.clear();
    }
    _choiceTarget.reset();
    resubscribeAll();
    _resetDone = true;
}

}  // namespace Tarnhollow

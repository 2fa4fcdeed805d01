// Feeds arbitrary received lines through the console tokeniser and a connection's dispatch, into
// mirrors of every kind whose callbacks read back what they were given.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/values/KivValue.h"
#include "link/ConsoleProtocol.h"
#include "link/ControllerManager.h"
#include "link/GuiSVCallback.h"
#include "link/TarnhollowConsoleDevice.h"

using namespace Tarnhollow;

namespace {

// One mirror to request from the device: its path, flags and raw type go to getSV, and each of the
// three aspects gets a callback of its own.
struct Mirror {
    const char* path;
    uint32_t flags;
    int raw;
    SV_ASPECT_TYPE aspects[3];
};

// The rows mix kept and forced raw types with plain, polled and notify-unchanged mirrors. Some
// aspects do not suit the value's type on purpose of coverage, so conversions between kinds are
// reached too.
const Mirror kMirrors[] = {
    {R"(\\Preset\Zrn\SV\Gain)",
     0,
     GuiSV::kKeepRawDataType,
     {SV_ASPECT_UNITS, SV_ASPECT_ENABLED, SV_ASPECT_ENUMS}},
    {R"(\\Preset\Zrn\SV\Mode)", 0, OV4::KIV_STRING, {SV_ASPECT_STRING, SV_ASPECT_EXISTS, SV_ASPECT_ENUMS}},
    {R"(\\Preset\Meters\SV\In1)",
     GuiSV::FLAG_METER | GuiSV::FLAG_AUTO_POLL,
     GuiSV::kKeepRawDataType,
     {SV_ASPECT_UNITS, SV_ASPECT_PERCENT, SV_ASPECT_ALL}},
    {R"(\\Preset\Meters\SV\In2)",
     GuiSV::FLAG_METER | GuiSV::FLAG_NOTIFY_UNCHANGED,
     OV4::KIV_UBYTE,
     {SV_ASPECT_RAW, SV_ASPECT_STEP, SV_ASPECT_STRING}},
    {R"(\\Preset\Zrn\Band\SV\Q)",
     GuiSV::FLAG_NOTIFY_UNCHANGED,
     OV4::KIV_LONG,
     {SV_ASPECT_RAW, SV_ASPECT_ALL, SV_ASPECT_PERCENT}},
    {R"(\\Node\AT\Class_Name)",
     0,
     GuiSV::kKeepRawDataType,
     {SV_ASPECT_ATTRIBUTE, SV_ASPECT_STRING, SV_ASPECT_ENABLED}},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    // The tokeniser on the whole input: every token lies inside the line.
    {
        const OV4::KivString line(input);
        std::vector<ConsoleString> tokens;
        consoleTokenise(line, tokens);
        for (const auto& t : tokens) {
            // Equality is allowed: a token may end exactly at the end of the line, and an empty
            // one may start there.
            if (t.getStart() + t.size() > line.size()) __builtin_trap();
        }
        classifyConsoleLine(tokens);
    }

    ControllerManager manager;
    // The work callback does nothing because this function calls process() itself once all lines
    // are queued.
    manager.workCallback = [] {};
    NetPath node;
    node.setNode("127.0.0.1");
    auto device = std::make_shared<TarnhollowConsoleDevice>(manager, node, "19272");

    std::vector<std::shared_ptr<GuiSV>> mirrors;
    std::vector<std::unique_ptr<GuiSVCallback>> holders;
    // Collects something from every value read, so the compiler cannot drop the reads. The
    // callbacks hold it by reference.
    double sink = 0;
    for (const Mirror& m : kMirrors) {
        NetPath p;
        p.parse(m.path, NetPath::NP_CONSOLE, false);
        mirrors.push_back(device->getSV(device, p, m.flags, m.raw));
        for (SV_ASPECT_TYPE a : m.aspects) {
            holders.push_back(std::make_unique<GuiSVCallback>());
            holders.back()->create(mirrors.back(), [&sink](GuiSV& sv, SV_ASPECT_TYPE reported) {
                sink += sv.getCurrentValue(reported).toDouble();
                sink += sv.getCurrentValue(reported).toString().size();
                std::vector<OV4::KivString> choices;
                sv.getEnums(choices);
                sink += choices.size();
            });
            holders.back()->subscribe(a);
        }
    }

    // Lines split at LF (each keeps its LF); a byte 0x01 line start also marks the link lost.
    size_t begin = 0;
    // Each pass moves on by at least one byte, so the loop ends. "a\nb" is pushed as "a\n" and
    // then "b"; a last line without LF goes in as it is.
    while (begin < input.size()) {
        size_t end = input.find('\n', begin);
        end = end == std::string::npos ? input.size() : end + 1;
        device->pushReceivedLine(input.substr(begin, end - begin));
        // Tested after the push, so the marked line is already queued when the link is reported
        // lost. `begin` must still point at that line here.
        if (input[begin] == '\x01') device->connectionLost();
        begin = end;
    }
    {
        // The manager's mutex is held across both process() calls. It is recursive, so code called
        // from them on this thread can lock it again.
        std::lock_guard<std::recursive_mutex> lock(manager.getMutex());
        device->process();
        device->process();
    }
    OV4::KivString out;
    while (device->popOutputLine(out)) {
        // The empty test comes first because back() on an empty string is undefined.
        if (out.empty() || out.back() != '\n') __builtin_trap();
    }
    // The holders must be cleared by hand: `sink` is declared after them and would be destroyed
    // first, leaving their callbacks with a dangling reference. They also go before the mirrors
    // they are attached to.
    holders.clear();
    mirrors.clear();
    return sink == -1.0 ? 1 : 0;
}

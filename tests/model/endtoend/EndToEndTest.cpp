// One small device built from its own definition streams and driven through its object interface as
// a protocol layer would: lookups by address, permissions of logged-in users, a change travelling
// from the state variable through its binding, the operator's VD callback and the device's hooks,
// the sensor path back, attributes, wiring, the node's stream form read into a second device, the
// channel class's object script, and the model's teardown.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/addresses/LocalAttributeAddress.h"
#include "core/addresses/LocalSVAddress.h"
#include "core/streams/KivMemoryStream.h"
#include "model/da/DALayout.h"
#include "model/laws/ControlLawStringFormat.h"
#include "model/scripting/ObjectScript.h"
#include "model/scripting/ScriptManager.h"
#include "model/sv/AttributeBase.h"
#include "tests/model/endtoend/EndToEndSupport.h"
#include "tests/support/ExceptionText.h"

using e2e::take;
using testsupport::messageOf;

namespace {

// Every object these tests address is in VD 1, so a caller gives just the object id and the SV id:
// svAt(2, 1) is written 1/2/1 in the log.
OV4::LocalSVAddress svAt(unsigned int objectId, unsigned short svId) {
    return OV4::LocalSVAddress(OV4::LocalObjectAddress(1, objectId), svId);
}

OV4::ControlLawStringFormat lawFormat() {
    return OV4::ControlLawStringFormat(6, OV4::ControlLawStringFormat::FLAG_USE_LAW_FORMAT,
                                       OV4::UnitsFormatter::UNITS_AUTOMATIC);
}

/// "1/2 out 0 <- 1/2 in 0, types 1 1", one line per wire, in map order.
std::vector<std::string> describe(OV4::DALayout::Wires const& wires) {
    // The end's type is used directly as the index into kinds, so the order of the three words has
    // to match the numeric values of WireEnd's type.
    auto end = [](OV4::WireEnd const& e) {
        static char const* const kinds[] = {"in", "out", "da"};
        return std::to_string(e.object.vdId) + "/" + std::to_string(e.object.objectId) + " " + kinds[e.type] +
               " " + std::to_string(e.portIndex);
    };
    std::vector<std::string> lines;
    for (auto const& wire : wires)
        lines.push_back(end(wire.first) + " <- " + end(wire.second) + ", types " +
                        std::to_string(wire.first.signalTypes) + " " +
                        std::to_string(wire.second.signalTypes));
    return lines;
}

/// Every SV value and attribute text the requester may read, object by object from the VD down:
/// "1/2 sv 1 = -6", "1/2 attribute 3 = 5".
std::vector<std::string> snapshot(OV4::KivInterface& kiv, OV4::GlobalAddress const& requester,
                                  OV4::LocalObjectAddress const& address) {
    std::string const where = std::to_string(address.vdId) + "/" + std::to_string(address.objectId);
    std::vector<std::string> lines;
    std::vector<unsigned short> svIds;
    // The id list is already filtered for the requester, which keeps the read below from throwing:
    // a guest's list leaves out Mute, and reading Mute as guest raises "SV not found".
    kiv.getPOSVIds(address, svIds, requester);
    for (unsigned short id : svIds)
        lines.push_back(where + " sv " + std::to_string(id) + " = " +
                        kiv.getSVValueAsKivValue(OV4::LocalSVAddress(address, id), requester).toString());
    std::vector<unsigned short> attributeIds;
    kiv.getPOAttributeIds(address, attributeIds, requester);
    for (unsigned short id : attributeIds)
        lines.push_back(where + " attribute " + std::to_string(id) + " = " +
                        kiv.getAttributeValueAsString(OV4::LocalAttributeAddress(address, id), requester));
    std::vector<unsigned int> ids;
    kiv.getPOObjectIds(address, ids, requester);
    for (unsigned int id : ids) {
        // A VD's object 0 appears in its own list (1/0 yields 0 and 1), so without this skip the
        // recursion would never end.
        if (id == address.objectId) continue;
        auto below = snapshot(kiv, requester, OV4::LocalObjectAddress(address.vdId, id));
        lines.insert(lines.end(), below.begin(), below.end());
    }
    return lines;
}

/// The snapshot of every VD the requester may see.
std::vector<std::string> snapshot(OV4::KivInterface& kiv, OV4::GlobalAddress const& requester) {
    std::vector<std::string> lines;
    std::vector<unsigned char> vdIds;
    kiv.getVDIds(vdIds, requester);
    for (unsigned char vdId : vdIds) {
        // Object 0 is the root of a VD, so starting there reaches the nested objects too: 1/0
        // leads to 1/1, and that to 1/2 and 1/3.
        auto vd = snapshot(kiv, requester, OV4::LocalObjectAddress(vdId, 0));
        lines.insert(lines.end(), vd.begin(), vd.end());
    }
    return lines;
}

// Object 2 is Ch1. Its SV 1 is found under the name "Level", and SV 2 takes the texts "On" and
// "Off".
const OV4::LocalSVAddress kGain = svAt(2, 1);
const OV4::LocalSVAddress kMute = svAt(2, 2);

// GoogleTest builds a new fixture for each test, so ids, values and the log start afresh.
// Declaration order matters: kiv, op and guest refer into model, and colour is looked up through
// kiv and op, so model has to stay first.
class EndToEnd : public ::testing::Test {
protected:
    e2e::Model model;
    OV4::KivInterface& kiv = model.kiv();
    OV4::GlobalAddress const& op = model.operatorAddress;
    OV4::GlobalAddress const& guest = model.guestAddress;
    OV4::LocalAttributeAddress const colour =
        kiv.getAttributeAddress(OV4::LocalObjectAddress(1, 2), "Colour", op);
};

// --- Shape ---

TEST_F(EndToEnd, BuildsTheTreeFromTheDefinitionStreamsWithTheExpectedIds) {
    std::vector<unsigned char> vdIds;
    kiv.getVDIds(vdIds, op);
    EXPECT_EQ(vdIds, (std::vector<unsigned char>{0, 1}));

    std::vector<unsigned int> ids;
    // The same vector is passed again below and then expected to hold just 2 and 3, so the call
    // replaces the previous contents instead of appending. The VD lists itself as 0, while object
    // 1 lists only its children.
    kiv.getPOObjectIds(OV4::LocalObjectAddress(1, 0), ids, op);
    EXPECT_EQ(ids, (std::vector<unsigned int>{0, 1}));
    kiv.getPOObjectIds(OV4::LocalObjectAddress(1, 1), ids, op);
    EXPECT_EQ(ids, (std::vector<unsigned int>{2, 3}));
    EXPECT_EQ(kiv.getPOName(OV4::LocalObjectAddress(1, 1), op), "Mixer");
    EXPECT_EQ(kiv.getPOName(OV4::LocalObjectAddress(1, 2), op), "Ch1");
    EXPECT_EQ(kiv.getPOName(OV4::LocalObjectAddress(1, 3), op), "Ch2");
    EXPECT_NE(dynamic_cast<e2e::Channel*>(model.object(3)), nullptr);

    EXPECT_EQ(kiv.getSVAddress(OV4::LocalObjectAddress(1, 2), "Level", op), kGain);
    EXPECT_EQ(colour.attributeId, 3);
    EXPECT_EQ(kiv.getAttributeValueAsString(colour, op), "2");
}

// --- Permissions ---

TEST_F(EndToEnd, GuestReadsCh1GainOnlyAndChangesNothing) {
    EXPECT_EQ(kiv.getSVValueAsUnits(kGain, guest), 0.0);
    EXPECT_EQ(messageOf([&] { kiv.setSVValueFromUnits(kGain, -6, guest); }),
              "Security exception : user cannot set sv");
    // An SV the guest may not read is reported as absent, not as forbidden, and svExists agrees.
    // Gain, which the guest can read but not set, gives the security exception instead.
    EXPECT_EQ(messageOf([&] { kiv.getSVValueAsUnits(kMute, guest); }), "SV not found. SV id = 2");
    EXPECT_FALSE(kiv.svExists(kMute, guest));
    EXPECT_FALSE(kiv.svExists(svAt(3, 1), guest));
    EXPECT_EQ(messageOf([&] { kiv.setAttributeValueFromString(colour, "5", guest); }),
              "Security exception : User cannot change attribute");

    // Reading back as operator shows that the refused calls changed nothing, and the empty log
    // shows that no hook ran before the refusal.
    EXPECT_EQ(kiv.getSVValueAsUnits(kGain, op), 0.0);
    EXPECT_EQ(kiv.getAttributeValueAsString(colour, op), "2");
    EXPECT_EQ(take(model.log), "");
}

// --- One change, end to end ---

TEST_F(EndToEnd, OperatorGainSetReachesTheAmpThenTheVDCallbackThenTheDevice) {
    e2e::Amp& amp = model.amp(2);

    // The log fixes the order: the amp parameter is written first, then the VD callback runs, then
    // the device hook. Both hooks therefore run when the hardware side already holds -6.
    kiv.setSVValueFromUnits(kGain, -6, op);
    EXPECT_EQ(take(model.log),
              "device parameter 1/2/1/0x00020001 (0,0); callback 2/1 changed user 2; device sv 1/2/1 changed "
              "user 2");
    EXPECT_EQ(amp.getParameterAsDouble(e2e::AMP_GAIN, OV4::DAParameterIndex(0, 0)), -6.0);
    EXPECT_EQ(amp.updates, 1);
    EXPECT_EQ(kiv.getSVValueAsString(kGain, op, lawFormat()), "-6.0dB");

    // Setting the value already held does not write to the amp, so updates stays at 1. The
    // callback and the device hook still run, but are told "unchanged".
    kiv.setSVValueFromUnits(kGain, -6, op);
    EXPECT_EQ(take(model.log), "callback 2/1 unchanged user 2; device sv 1/2/1 unchanged user 2");
    EXPECT_EQ(amp.updates, 1);

    // Gain's upper limit is 10, so 50 is clamped before it is stored, and the amp receives the
    // clamped 10 as well.
    kiv.setSVValueFromUnits(kGain, 50, op);
    EXPECT_EQ(kiv.getSVValueAsUnits(kGain, op), 10.0);
    EXPECT_EQ(amp.getParameterAsDouble(e2e::AMP_GAIN, OV4::DAParameterIndex(0, 0)), 10.0);
    // The clamped set also wrote log entries. They are dropped so that the check below sees the
    // Mute change alone.
    model.log.clear();

    // The text is turned into the enum's number, so "On" is stored as 1. The log has no device
    // parameter entry for Mute, unlike for Gain.
    kiv.setSVValueFromString(kMute, "On", op);
    EXPECT_EQ(kiv.getSVValueAsKivValue(kMute, op).get<signed char>(), 1);
    EXPECT_EQ(take(model.log), "callback 2/2 changed user 2; device sv 1/2/2 changed user 2");
    EXPECT_EQ(model.amp(3).updates, 0) << "Ch2's amp is untouched";
}

TEST_F(EndToEnd, HardwareLevelReachesTheMeterAndNoHook) {
    // This writes to the amp itself and not through the object interface. SV 3 of Ch1 follows the
    // parameter, SV 3 of Ch2 stays at 0, and neither the callback nor the device hook runs.
    model.amp(2).setParameterFromDouble(e2e::AMP_LEVEL, 5, OV4::DAParameterIndex(0, 0));
    EXPECT_EQ(kiv.getSVValueAsUnits(svAt(2, 3), op), 5.0);
    EXPECT_EQ(kiv.getSVValueAsUnits(svAt(3, 3), op), 0.0);
    EXPECT_EQ(take(model.log), "");
}

TEST_F(EndToEnd, OperatorAttributeSetReachesTheDeviceOnce) {
    kiv.setAttributeValueFromString(colour, "5", op);
    EXPECT_EQ(kiv.getAttributeValueAsString(colour, op), "5");
    EXPECT_EQ(take(model.log), "device attribute 1/2/3 user 2");
}

// --- Wiring ---

TEST_F(EndToEnd, InternalWiringOfTheVDHoldsBothSinglePathsAndTheAddedWire) {
    // The wire is added on object 1, the parent of both channels, which are named relative to it.
    // The flags mark the end as output (true) or input (false).
    model.object(1)->addWire(OV4::Wire("Ch1", "Out", true, "Ch2", "In", false));
    OV4::DALayout::Wires wires;
    model.vd()->getInternalWiring(wires);
    // A wire's key is its receiving end and the mapped value its source, hence the arrow pointing
    // left. Sorting the lines makes the check independent of the map's order.
    std::vector<std::string> lines = describe(wires);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"1/2 out 0 <- 1/2 in 0, types 1 1",
                                               "1/3 in 0 <- 1/2 out 0, types 1 1",
                                               "1/3 out 0 <- 1/3 in 0, types 1 1"}));
}

// --- Node stream form ---

TEST_F(EndToEnd, TheNodeReadIntoASecondDeviceWritesTheSameBytesAndBehavesAlike) {
    // Each kind of state is moved off its initial value before writing. A part lost in the stream
    // would otherwise go unnoticed, because the second device starts with the same defaults.
    model.object(1)->addWire(OV4::Wire("Ch1", "Out", true, "Ch2", "In", false));
    kiv.setSVValueFromUnits(kGain, -6, op);
    kiv.setSVValueFromString(kMute, "On", op);
    kiv.setSVValueFromUnits(svAt(3, 1), -12, op);
    kiv.setAttributeValueFromString(colour, "5", op);
    model.amp(2).setParameterFromDouble(e2e::AMP_LEVEL, 5, OV4::DAParameterIndex(0, 0));
    OV4::KivMemoryStream written(4096);
    model.node().serialize(written);

    e2e::Log copyLog;
    // The second device has its own log but uses the same amps and users as the first, so the
    // operator and guest addresses are valid for both.
    e2e::TestDevice copy(copyLog, model.amps, model.users);
    copy.getNode()->deserialize(written);
    OV4::KivMemoryStream again(4096);
    copy.getNode()->serialize(again);
    EXPECT_EQ(again.getBytes(), written.getBytes());

    OV4::KivInterface& copied = *copy.getKivInterface();
    // Comparing the snapshots of both users covers the values and also the read permissions, since
    // each snapshot lists only what that user may see.
    EXPECT_EQ(snapshot(copied, op), snapshot(kiv, op));
    EXPECT_EQ(snapshot(copied, guest), snapshot(kiv, guest));
    EXPECT_EQ(copied.getSVValueAsUnits(kGain, guest), -6.0);
    EXPECT_EQ(messageOf([&] { copied.setSVValueFromUnits(kGain, -7, guest); }),
              "Security exception : user cannot set sv");
    EXPECT_EQ(messageOf([&] { copied.getSVValueAsUnits(kMute, guest); }), "SV not found. SV id = 2");

    OV4::DALayout::Wires wires;
    OV4::DALayout::Wires copiedWires;
    model.vd()->getInternalWiring(wires);
    copy.getNode()->findVD(1, OV4::Admin)->getInternalWiring(copiedWires);
    EXPECT_EQ(describe(copiedWires), describe(wires));

    // Whatever building and reading the copy logged is dropped here, so the next check sees only
    // the gain change.
    copyLog.clear();
    copied.setSVValueFromUnits(kGain, -7, op);
    // The copy's amp is fetched from its own node as Admin. Using model.amp(2) here would reach
    // the first device's amp.
    OV4::DeviceAbstraction* amp =
        copy.getNode()->findObject(OV4::LocalObjectAddress(1, 2), OV4::Admin)->findDeviceAbstraction(1);
    EXPECT_EQ(amp->getParameterAsDouble(e2e::AMP_GAIN, OV4::DAParameterIndex(0, 0)), -7.0);
    // The copy logs the amp write and its device hook, but no callback entry as the first device
    // does.
    EXPECT_EQ(take(copyLog), "device parameter 1/2/1/0x00020001 (0,0); device sv 1/2/1 changed user 2");
    // The copy's meter moves to 8 while the first device still shows 5, so the two share no amp or
    // SV state.
    amp->setParameterFromDouble(e2e::AMP_LEVEL, 8, OV4::DAParameterIndex(0, 0));
    EXPECT_EQ(copied.getSVValueAsUnits(svAt(2, 3), op), 8.0);
    EXPECT_EQ(kiv.getSVValueAsUnits(svAt(2, 3), op), 5.0);
    EXPECT_EQ(take(copyLog), "");
}

// --- Object script ---

// Init switches Mute off, validation keeps Gain at most 0 dB, each change leaves its SV id behind.
const char* const kChannelScript = R"(
local Channel = QMT.AddObjectClass(100)
function Channel:init() self:setSv(2, "Off") end
function Channel:validateSvChange(sv, value)
    if sv == 1 and value > 0 then return 0 end
    return value
end
function Channel:onSvChange(sv, value) LastChangedSv = sv end
)";

TEST_F(EndToEnd, ObjectScriptOfTheChannelClassDrivesCh1) {
    // The script manager is one host for the whole process, so the test hands it Ch1 and the node
    // by hand before running any script function.
    OV4::ScriptManager& host = *OV4::ScriptManager::getScriptManager();
    OV4::ObjectScript script(e2e::CHANNEL, host.getVm());
    script.compileScript(kChannelScript);
    EXPECT_TRUE(script.hasInit());
    EXPECT_TRUE(script.hasValidateSvChange());
    EXPECT_TRUE(script.hasOnSvChange());
    // The has functions report which functions the script defines; kChannelScript has no handler
    // for parameter changes.
    EXPECT_FALSE(script.hasOnParameterChange());
    auto* ch1 = static_cast<OV4::ScriptedProcessingObject*>(model.object(2));
    host.objectCreated(ch1, true);
    host.setNode(&model.node());

    // Mute is switched on first so that init's "Off" is a real change. Otherwise the log would say
    // "unchanged".
    kiv.setSVValueFromString(kMute, "On", op);
    model.log.clear();
    script.runInitfunction(ch1);
    EXPECT_EQ(kiv.getSVValueAsString(kMute, op, lawFormat()), "Off");
    // The script's set is logged under user 1, not under the operator's user 2.
    EXPECT_EQ(take(model.log), "callback 2/2 changed user 1; device sv 1/2/2 changed user 1");

    OV4::SVBase* gain = model.sv(2, 1);
    // With false as the last argument the set leaves no entry in the log, as the empty log below
    // confirms.
    gain->setValueFromUnits(5, OV4::Admin, false);
    // The result tells whether validation altered the value. 5 is above 0, so the script returns
    // 0, which is written back and gives true; -3 passes unchanged and gives false.
    EXPECT_TRUE(script.runValidateSvChange(ch1, 1, gain));
    EXPECT_EQ(kiv.getSVValueAsUnits(kGain, op), 0.0);
    gain->setValueFromUnits(-3, OV4::Admin, false);
    EXPECT_FALSE(script.runValidateSvChange(ch1, 1, gain));
    EXPECT_EQ(kiv.getSVValueAsUnits(kGain, op), -3.0);
    EXPECT_EQ(take(model.log), "");

    script.runOnSvChange(ch1, 1, gain);
    // The script left the SV id in a global, which is read back here. The second argument differs
    // from the expected result, so it cannot be mistaken for the right answer.
    EXPECT_EQ(host.evaluate("LastChangedSv", -1.0), 1.0);
    EXPECT_EQ(host.evaluate("QMT.Find(1, 2):getSv(1)", 99.0), -3.0);
}

// --- Teardown ---

// The log dies with the model, so a hook running after it would be caught by the address sanitizer.
TEST(EndToEndTeardown, NothingRunsOnceTheDeviceIsGoneAndTheHostForgetsItsNode) {
    // Declared outside the block so that it outlives the model; the log is copied into it after
    // the device has gone.
    e2e::Log survivor;
    {
        e2e::Model model;
        OV4::ScriptManager& host = *OV4::ScriptManager::getScriptManager();
        OV4::ObjectScript script(e2e::CHANNEL, host.getVm());
        script.compileScript(kChannelScript);
        host.objectCreated(model.object(2), true);
        host.setNode(&model.node());

        // Only the device goes here. The model's callback and log, the script and the host are
        // still alive, so their state after the teardown can be inspected.
        model.device.reset();
        survivor = model.log;
        EXPECT_EQ(model.callback.getRegisteredObject(), nullptr);
        // Lua's "and 1 or 0" turns the comparison into a number that evaluate can return: 1 means
        // that Ch1 is no longer found.
        EXPECT_EQ(host.evaluate("QMT.Find(1, 2) == nil and 1 or 0", -1.0), 1.0);
        EXPECT_EQ(host.evaluate("QMT.NumObjects", -1.0), 0.0);
    }
    // An empty copy means that destroying the device ran no logging hook.
    EXPECT_EQ(take(survivor), "");
}

}  // namespace

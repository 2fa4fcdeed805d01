// One small device built from its own definition streams and driven end to end: lookups by
// address, permissions of logged-in users, a change travelling from the state variable through its
// binding, the operator's VD callback and the device's hooks, the sensor path back, attributes,
// wiring, and the model's teardown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EndToEndSupport.h"
#include "LocalAttributeAddress.h"
#include "LocalSVAddress.h"
#include "model/da/DALayout.h"
#include "model/laws/ControlLawStringFormat.h"
#include "model/sv/AttributeBase.h"
#include "support/ExceptionText.h"

using e2e::take;
using testsupport::messageOf;

namespace {

OV4::LocalSVAddress svAt(unsigned int objectId, unsigned short svId) {
    return OV4::LocalSVAddress(OV4::LocalObjectAddress(1, objectId), svId);
}

OV4::ControlLawStringFormat lawFormat() {
    return OV4::ControlLawStringFormat(6, OV4::ControlLawStringFormat::FLAG_USE_LAW_FORMAT,
                                       OV4::UnitsFormatter::UNITS_AUTOMATIC);
}

/// "1/2 out 0 <- 1/2 in 0, types 1 1", one line per wire, in map order.
std::vector<std::string> describe(OV4::DALayout::Wires const& wires) {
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

class EndToEnd : public ::testing::Test {
protected:
    e2e::Model model;
    OV4::GlobalAddress const& op = model.operatorAddress;
    OV4::GlobalAddress const& guest = model.guestAddress;
};

// --- Shape ---

TEST_F(EndToEnd, BuildsTheTreeFromTheDefinitionStreamsWithTheExpectedIds) {
    std::vector<unsigned char> vdIds;
    model.node().getVDIds(vdIds, op);
    EXPECT_EQ(vdIds, (std::vector<unsigned char>{0, 1}));

    std::vector<unsigned int> ids;
    model.vd()->getObjectIds(ids, op);
    EXPECT_EQ(ids, (std::vector<unsigned int>{0, 1}));
    model.object(1)->getObjectIds(ids, op);
    EXPECT_EQ(ids, (std::vector<unsigned int>{2, 3}));
    EXPECT_EQ(model.object(1)->getName(), "Mixer");
    EXPECT_EQ(model.object(2)->getName(), "Ch1");
    EXPECT_EQ(model.object(3)->getName(), "Ch2");
    EXPECT_NE(dynamic_cast<e2e::Channel*>(model.object(2)), nullptr);

    OV4::KivObject& ch1 = *model.object(2);
    EXPECT_EQ(ch1.findSV("Level", op, true), 1);
    EXPECT_EQ(ch1.findAttribute(ch1.findAttribute("Colour"))->getValueAsString(), "2");
}

// --- Permissions ---

TEST_F(EndToEnd, GuestReadsCh1GainOnlyAndChangesNothing) {
    OV4::Node& node = model.node();
    EXPECT_EQ(node.findSV(svAt(2, 1), guest)->getValueAsUnits(OV4::Admin, true), 0.0);
    EXPECT_EQ(messageOf([&] { node.findSV(svAt(2, 1), guest)->setValueFromUnits(-6, guest, true); }),
              "Security exception : user cannot set sv");
    EXPECT_EQ(messageOf([&] { node.findSV(svAt(2, 2), guest); }), "SV not found. SV id = 2");
    EXPECT_FALSE(node.svExists(svAt(2, 2), guest));
    EXPECT_FALSE(node.svExists(svAt(3, 1), guest));
    EXPECT_EQ(messageOf([&] { model.object(2)->setAttributeValueFromString(3, "5", guest); }),
              "Security exception : User cannot change attribute");

    EXPECT_EQ(model.sv(2, 1)->getValueAsUnits(OV4::Admin, false), 0.0);
    EXPECT_EQ(model.object(2)->findAttribute(3)->getValueAsString(), "2");
    EXPECT_EQ(take(model.log), "");
}

// --- One change, end to end ---

TEST_F(EndToEnd, OperatorGainSetReachesTheAmpThenTheVDCallbackThenTheDevice) {
    OV4::SVBase& gain = *model.node().findSV(svAt(2, 1), op);
    e2e::Amp& amp = model.amp(2);

    gain.setValueFromUnits(-6, op, true);
    EXPECT_EQ(take(model.log),
              "device parameter 1/2/1/0x00020001 (0,0); callback 2/1 changed user 2; device sv 1/2/1 changed "
              "user 2");
    EXPECT_EQ(amp.getParameterAsDouble(e2e::AMP_GAIN, OV4::DAParameterIndex(0, 0)), -6.0);
    EXPECT_EQ(amp.updates, 1);
    EXPECT_EQ(gain.getValueAsString(OV4::Admin, lawFormat(), false), "-6.0dB");

    gain.setValueFromUnits(-6, op, true);
    EXPECT_EQ(take(model.log), "callback 2/1 unchanged user 2; device sv 1/2/1 unchanged user 2");
    EXPECT_EQ(amp.updates, 1);

    gain.setValueFromUnits(50, op, true);
    EXPECT_EQ(gain.getValueAsUnits(OV4::Admin, false), 10.0);
    EXPECT_EQ(amp.getParameterAsDouble(e2e::AMP_GAIN, OV4::DAParameterIndex(0, 0)), 10.0);
    model.log.clear();

    OV4::SVBase& mute = *model.node().findSV(svAt(2, 2), op);
    mute.setValueFromString("On", op, true);
    EXPECT_EQ(mute.getValueAsKivValue(OV4::Admin, false).get<signed char>(), 1);
    EXPECT_EQ(take(model.log), "callback 2/2 changed user 2; device sv 1/2/2 changed user 2");
    EXPECT_EQ(model.amp(3).updates, 0) << "Ch2's amp is untouched";
}

TEST_F(EndToEnd, HardwareLevelReachesTheMeterAndNoHook) {
    model.amp(2).setParameterFromDouble(e2e::AMP_LEVEL, 5, OV4::DAParameterIndex(0, 0));
    EXPECT_EQ(model.node().findSV(svAt(2, 3), op)->getValueAsUnits(OV4::Admin, true), 5.0);
    EXPECT_EQ(model.sv(3, 3)->getValueAsUnits(OV4::Admin, true), 0.0);
    EXPECT_EQ(take(model.log), "");
}

TEST_F(EndToEnd, OperatorAttributeSetReachesTheDeviceOnce) {
    model.object(2)->setAttributeValueFromString(3, "5", op);
    EXPECT_EQ(model.object(2)->findAttribute(3)->getValueAsString(), "5");
    EXPECT_EQ(take(model.log), "device attribute 1/2/3 user 2");
}

// --- Wiring ---

TEST_F(EndToEnd, InternalWiringOfTheVDHoldsBothSinglePathsAndTheAddedWire) {
    model.object(1)->addWire(OV4::Wire("Ch1", "Out", true, "Ch2", "In", false));
    OV4::DALayout::Wires wires;
    model.vd()->getInternalWiring(wires);
    std::vector<std::string> lines = describe(wires);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"1/2 out 0 <- 1/2 in 0, types 1 1",
                                               "1/3 in 0 <- 1/2 out 0, types 1 1",
                                               "1/3 out 0 <- 1/3 in 0, types 1 1"}));
}

// --- Teardown ---

TEST(EndToEndTeardown, NoHookOrCallbackRunsOnceTheDeviceIsGone) {
    e2e::Log survivor;
    {
        e2e::Model model;
        model.device.reset();
        survivor = model.log;
        EXPECT_EQ(model.callback.getRegisteredObject(), nullptr);
    }
    EXPECT_EQ(take(survivor), "");
}

}  // namespace

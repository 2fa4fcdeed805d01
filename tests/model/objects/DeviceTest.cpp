/*
 * Checks what a device hands out and what it cleans up: its security manager, device-abstraction
 * factory, node and created objects, and the order of its destruction. Setting a null pointer
 * means different things: the security manager falls back to a shared one, whereas a missing
 * factory makes the getter throw. The last test follows a log that objects and device abstractions
 * write from their destructors, which is why that log outlives the device.
 */
#include <gtest/gtest.h>

#include "model/da/DeviceAbstraction.h"
#include "model/objects/Device.h"
#include "model/objects/errors/NoDAFactoryException.h"
#include "model/objects/security/SecurityManager.h"
#include "model/structure/KivObjectFactory.h"
#include "tests/model/objects/DeviceModelSupport.h"
#include "tests/model/objects/ObjectTestSupport.h"
#include "tests/support/ExceptionText.h"

using namespace OV4;
using testsupport::messageOf;

namespace {

/// Logs "delete DA <id>" when it goes.
class LoggedDA : public DeviceAbstraction {
public:
    LoggedDA(objtest::Log& log, int id) : DeviceAbstraction(nullptr), _log(log), _id(id) {}
    ~LoggedDA() override { _log.push_back("delete DA " + std::to_string(_id)); }

private:
    objtest::Log& _log;
    int _id;
};

}  // namespace

TEST(Device, DevicesWithoutTheirOwnSecurityManagerShareOne) {
    Device first(1, 0, 0, "First");
    Device second(2, 0, 0, "Second");
    ASSERT_NE(first.getSecurityManager(), nullptr);
    EXPECT_EQ(first.getSecurityManager(), second.getSecurityManager());

    SecurityManager own;
    first.setSecurityManager(&own);
    EXPECT_EQ(first.getSecurityManager(), &own);
    EXPECT_NE(second.getSecurityManager(), &own);
    // Null brings the shared manager back. It also drops the pointer to `own`, which as the later
    // local is destroyed before the device.
    first.setSecurityManager(nullptr);
    EXPECT_EQ(first.getSecurityManager(), second.getSecurityManager());
}

TEST(Device, TheFactoryInUseOrNoDAFactoryException) {
    Device device(3, 0, 0, "Unit");
    EXPECT_NE(device.getDeviceAbstractionFactory(), nullptr);  // its own
    DeviceAbstractionFactory other;
    device.setDeviceAbstractionFactory(&other);
    EXPECT_EQ(device.getDeviceAbstractionFactory(), &other);

    // Null does not restore the factory the device came with; from here on the getter throws.
    device.setDeviceAbstractionFactory(nullptr);
    EXPECT_EQ(messageOf<NoDAFactoryException>([&] { device.getDeviceAbstractionFactory(); }),
              "Device has no device abstraction factory");
    EXPECT_EQ(device.getDeviceId(), 3u);
    EXPECT_TRUE(device.getDeviceAbstractions().empty());
}

TEST(Device, ItsNodeCarriesItsAddressAndTheNodeManagersClass) {
    Device device(3, 33, 9, "Unit");
    EXPECT_EQ(device.getNode()->getDevice(), &device);
    EXPECT_EQ(device.getNode()->getNodeAddress(), 33);
    // The node manager VD is asked for its class after init; the 9 comes from the device's third
    // constructor argument.
    device.getNode()->init(KivObjectSettings());
    EXPECT_EQ(device.getNode()->getNodeManagerVD()->getClassId(), 9);
}

TEST(Device, DumbPOsAskTheFactoriesForClassZero) {
    Device device(3, 0, 0, "Unit");
    struct Case {
        bool dumb;
        unsigned short objectClass;
        unsigned short vdClass;
    };
    for (Case c : {Case{false, 1234, 77}, Case{true, 0, 0}}) {
        device.setUseDumbPOs(c.dumb);
        // The create functions return raw pointers that belong to the caller, so the test takes
        // them into unique_ptrs.
        std::unique_ptr<KivObject> object(device.createProcessingObject(1234));
        std::unique_ptr<VD> vd(device.createVD(77));
        EXPECT_EQ(object->getClassId(), c.objectClass) << c.dumb;
        EXPECT_EQ(vd->getClassId(), c.vdClass) << c.dumb;
    }
}

TEST(Device, DestructionTakesTheObjectsFirstThenEachDeviceAbstractionOnce) {
    objtest::Log log;
    {
        Device device(3, 0, 0, "Unit");
        VD* mixer = VDFactory::createVD(1, 3, "Mixer");
        device.getNode()->addVD(mixer);
        mixer->addChildPO(new objtest::TestObject(1, "Ch1", log));
        auto* shared = new LoggedDA(log, 1);
        auto* dropped = new LoggedDA(log, 2);
        // The second argument replaces the factory as well, and null leaves the device without
        // one.
        device.setDeviceAbstractions({{LocalDeviceAbstractionAddress(1, 0, 2), dropped}}, nullptr);
        EXPECT_EQ(messageOf<NoDAFactoryException>([&] { device.getDeviceAbstractionFactory(); }),
                  "Device has no device abstraction factory");
        // The same DA at two addresses; the earlier map's DA stays the device's.
        device.setDeviceAbstractions({{LocalDeviceAbstractionAddress(1, 0, 1), shared},
                                      {LocalDeviceAbstractionAddress(1, 1, 1), shared}},
                                     nullptr);
        EXPECT_EQ(device.getDeviceAbstractions().size(), 2u);
        device.timerTick(1);
        EXPECT_EQ(objtest::take(log), "tick Ch1");
    }
    // The tree goes first, so an object can still use its device abstractions while it is being
    // destroyed.
    EXPECT_EQ(objtest::take(log), "delete Ch1, structure Ch1, delete DA 1, delete DA 2");
}

#include <gtest/gtest.h>

#include "model/objects/Device.h"
#include "model/objects/NoDAFactoryException.h"
#include "model/objects/SecurityManager.h"
#include "support/ExceptionText.h"

using namespace OV4;
using testsupport::messageOf;

TEST(Device, DevicesWithoutTheirOwnSecurityManagerShareOne) {
    Device first(1, 0, 0, "First");
    Device second(2, 0, 0, "Second");
    ASSERT_NE(first.getSecurityManager(), nullptr);
    EXPECT_EQ(first.getSecurityManager(), second.getSecurityManager());

    SecurityManager own;
    first.setSecurityManager(&own);
    EXPECT_EQ(first.getSecurityManager(), &own);
    EXPECT_NE(second.getSecurityManager(), &own);
    first.setSecurityManager(nullptr);
    EXPECT_EQ(first.getSecurityManager(), second.getSecurityManager());
}

TEST(Device, TheFactoryInUseOrNoDAFactoryException) {
    Device device(3, 0, 0, "Unit");
    int marker = 0;
    auto* factory = static_cast<DeviceAbstractionFactory*>(static_cast<void*>(&marker));
    device.setDeviceAbstractionFactory(factory);
    EXPECT_EQ(device.getDeviceAbstractionFactory(), factory);

    device.setDeviceAbstractionFactory(nullptr);
    EXPECT_EQ(messageOf<NoDAFactoryException>([&] { device.getDeviceAbstractionFactory(); }),
              "Device has no device abstraction factory");
    EXPECT_EQ(device.getDeviceId(), 3u);
    EXPECT_TRUE(device.getDeviceAbstractions().empty());
}

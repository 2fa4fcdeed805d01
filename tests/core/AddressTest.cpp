/*
 * Pins how addresses pack into integers, sort, compare and travel through streams. A local address
 * is a vdId byte with a 24-bit objectId, and the SV, attribute and device abstraction forms add an
 * id of their own to it. Global addresses also hold a session, which takes no part in equality.
 * The stream tests compare the raw bytes first and then read them back from the same stream; the
 * bytes carry no tags, so values must be read in the order they were written.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/addresses/InternalAddress.h"
#include "core/addresses/LocalAttributeAddress.h"
#include "core/addresses/LocalDeviceAbstractionAddress.h"
#include "core/addresses/LocalObjectAddress.h"
#include "core/addresses/LocalSVAddress.h"
#include "core/addresses/NetObjectAddress.h"
#include "core/streams/KivMemoryPropertyStream.h"
#include "core/streams/KivMemoryStream.h"

using namespace OV4;
using Bytes = std::vector<unsigned char>;

// ============================================================================================
// Local addresses
// ============================================================================================

TEST(LocalAddress, PackedFormsSplitIntoVdAndObject) {
    // The top byte is the vdId and the low 24 bits are the objectId, so 0x05000010 splits into 5
    // and 0x10, which is 16.
    const LocalObjectAddress local(0x05000010u);
    EXPECT_EQ(local.vdId, 5);
    EXPECT_EQ(local.objectId, 16u);
    // With all bits set, the objectId must still stop at 24 bits, or the VD byte would leak into
    // it.
    EXPECT_EQ(LocalObjectAddress(0xFFFFFFFFu).objectId, 0xFFFFFFu);

    // Takes the device and then the same packed word; the session starts with user 0.
    const NetObjectAddress net(3, 0x05000010u);
    EXPECT_EQ(net.getDevice(), 3);
    EXPECT_EQ(net.getVdId(), 5);
    EXPECT_EQ(net.getObjectId(), 16u);
    EXPECT_EQ(net.getSession().getUserId(), 0);
    EXPECT_TRUE(net.getLocalObjectAddress() == local);
    EXPECT_TRUE(NodeManagerAddress == LocalObjectAddress(0, 0));
}

// An earlier key decides even where a later one points the other way: (1, 9) sorts before (2, 0).
TEST(LocalAddress, OrderIsByVdThenObjectThenId) {
    EXPECT_TRUE(LocalObjectAddress(1, 9) < LocalObjectAddress(2, 0));
    EXPECT_TRUE(LocalObjectAddress(2, 1) < LocalObjectAddress(2, 2));
    // An address is not less than itself, as the strict ordering of sorted containers requires.
    EXPECT_FALSE(LocalObjectAddress(2, 2) < LocalObjectAddress(2, 2));
    // Read as a signed byte, 200 would be -56 and sort before 1.
    EXPECT_FALSE(LocalObjectAddress(200, 0) < LocalObjectAddress(1, 0xFFFFFF));  // VD compared unsigned

    EXPECT_TRUE(LocalSVAddress(1, 5, 3) < LocalSVAddress(1, 5, 4));
    EXPECT_FALSE(LocalSVAddress(1, 5, 4) < LocalSVAddress(1, 5, 3));
    EXPECT_TRUE(LocalSVAddress(1, 4, 60000) < LocalSVAddress(1, 5, 0));
    EXPECT_TRUE(LocalAttributeAddress(LocalObjectAddress(0, 1), 9) < LocalAttributeAddress(0, 2, 0));
    // The id is unsigned too: as a signed 32-bit number, 0x80000000 would be negative and sort
    // before 1.
    EXPECT_TRUE(LocalDeviceAbstractionAddress(3, 3, 1) < LocalDeviceAbstractionAddress(3, 3, 0x80000000u));

    EXPECT_TRUE(LocalSVAddress(1, 5, 3) == LocalSVAddress(LocalObjectAddress(1, 5), 3));
    EXPECT_FALSE(LocalSVAddress(1, 5, 3) == LocalSVAddress(1, 5, 4));
}

TEST(LocalAddress, StreamFormsPutTheIdFirst) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, because the lambdas below capture nothing.
        void (*write)(KivStream&);
        Bytes bytes;
    };
    // Numbers go high byte first and the object id takes four bytes, so 258 becomes 0, 0, 1, 2
    // after the VD byte. The SV id takes two bytes, the attribute id one and the daId four.
    const Case cases[] = {
        {"object", [](KivStream& s) { s << LocalObjectAddress(1, 258); }, {0x01, 0, 0, 1, 2}},
        {"sv", [](KivStream& s) { s << LocalSVAddress(1, 258, 7); }, {0, 7, 0x01, 0, 0, 1, 2}},
        {"attribute", [](KivStream& s) { s << LocalAttributeAddress(2, 1, 0x0102); }, {1, 2, 2, 0, 0, 0, 1}},
        {"da",
         [](KivStream& s) { s << LocalDeviceAbstractionAddress(2, 1, 5); },
         {0, 0, 0, 5, 2, 0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        KivMemoryStream stream(16);
        c.write(stream);
        EXPECT_EQ(stream.getBytes(), c.bytes) << c.name;
    }
}

TEST(LocalAddress, EveryFormComesBackFromItsStream) {
    KivMemoryStream stream(64);
    stream << LocalObjectAddress(9, 0xABCDEF) << LocalSVAddress(1, 258, 7) << LocalAttributeAddress(4, 5, 6)
           << LocalDeviceAbstractionAddress(7, 8, 0xFFFFFFFFu);
    LocalObjectAddress object;
    LocalSVAddress sv;
    LocalAttributeAddress attribute;
    LocalDeviceAbstractionAddress da;
    stream >> object >> sv >> attribute >> da;
    EXPECT_TRUE(object == LocalObjectAddress(9, 0xABCDEF));
    EXPECT_TRUE(sv == LocalSVAddress(1, 258, 7));
    EXPECT_EQ(attribute.object.vdId, 4);
    EXPECT_EQ(attribute.object.objectId, 5u);
    EXPECT_EQ(attribute.attributeId, 6);
    EXPECT_EQ(da.object.vdId, 7);
    EXPECT_EQ(da.daId, 0xFFFFFFFFu);
}

// ============================================================================================
// Global addresses
// ============================================================================================

TEST(NetObjectAddress, StreamFormCarriesTheSessionFromVersion8On) {
    NetObjectAddress written(0x0102, 3, 0x040506);
    written.getSession().setUserId(0x0A0B);
    KivMemoryStream current(16);
    current << written;
    // Two bytes of user id, two of device, one of VD and four of object id make nine.
    EXPECT_EQ(current.getBytes(), (Bytes{0x0A, 0x0B, 0x01, 0x02, 0x03, 0, 0x04, 0x05, 0x06}));

    NetObjectAddress read;
    current >> read;
    EXPECT_TRUE(read == written);
    EXPECT_EQ(read.getSession().getUserId(), 0x0A0B);

    // A version-7 stream: the header, then the address without its session.
    Bytes old = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 7, 0x01, 0x02, 0x03, 0, 0x04, 0x05, 0x06};
    // The 16 header bytes end in the version, 7. Seven address bytes follow, two fewer than in the
    // current form.
    KivMemoryPropertyStream version7(old.data(), static_cast<unsigned int>(old.size()));
    NetObjectAddress fromOld;
    // A value other than the default 0 shows that reading an old stream leaves the session as it
    // was, rather than resetting it.
    fromOld.getSession().setUserId(55);
    version7 >> fromOld;
    EXPECT_TRUE(fromOld == written);
    EXPECT_EQ(fromOld.getSession().getUserId(), 55);
    EXPECT_THROW(version7.readKivUByte(), KivStreamReadException);  // nothing left over
}

TEST(NetObjectAddress, EqualityIgnoresTheSession) {
    NetObjectAddress a(1, 2, 3), b(1, 2, 3);
    b.getSession().setUserId(9);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a.equals(b));
    EXPECT_FALSE(a == NetObjectAddress(1, 2, 4));
    EXPECT_FALSE(a.equals(NetObjectAddress(2, 2, 3)));
    // An address of another class gives false, even though both are passed through the same
    // equals.
    EXPECT_FALSE(a.equals(InternalAddress(0)));
    EXPECT_EQ(a.getProtocol(), 0u);
}

TEST(InternalAddress, AllInternalAddressesAreTheSameAddress) {
    const InternalAddress zero(0), one;
    EXPECT_EQ(one.getSession().getUserId(), 1);
    EXPECT_EQ(NoUser.getSession().getUserId(), 0);
    EXPECT_EQ(Admin.getSession().getUserId(), 1);
    EXPECT_EQ(zero.getProtocol(), 2u);
    // The user id is all that differs here and equality ignores it, so NoUser equals Admin. Code
    // that must tell them apart has to compare the user ids.
    EXPECT_TRUE(zero == one);
    EXPECT_TRUE(zero.equals(one));
    EXPECT_TRUE(NoUser.equals(Admin));
    // Checked from both sides, since equals must give the same answer whichever address is asked.
    EXPECT_FALSE(zero.equals(NetObjectAddress()));
    EXPECT_FALSE(NetObjectAddress().equals(zero));
}

TEST(GlobalAddress, TheSessionAloneIsOneUWord) {
    InternalAddress address(0x1234);
    KivMemoryStream stream(4);
    // Writes only the session, with no mark of the protocol, so the reader must already know which
    // kind of address to create.
    address.serialize(stream);
    EXPECT_EQ(stream.getBytes(), (Bytes{0x12, 0x34}));
    InternalAddress read(0);
    read.deserialize(stream);
    EXPECT_EQ(read.getSession().getUserId(), 0x1234);
}

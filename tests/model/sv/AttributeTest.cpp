/*
 * Checks how typed attributes take values, look up properties and pass through streams. Setters
 * convert the input to the attribute's type first and then, for some types, clamp it to the range,
 * while the constructor stores its value unchecked. Property lookups go from the instance to the
 * definition and then to the fallback. The stream tests compare exact bytes, or write, read and
 * write again. Reading a typed attribute makes the object from its leading type code, so those
 * tests call registerTypedObjectCreators first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/streams/KivMemoryStream.h"
#include "core/streams/KivStream.h"
#include "core/values/KivBlock.h"
#include "model/TypedObjectCreators.h"
#include "model/sv/Attribute.h"
#include "model/sv/AttributeException.h"
#include "model/sv/BadAttributeTypeException.h"
#include "model/sv/IAttributeDefinition.h"
#include "tests/core/StreamTestHelpers.h"

using namespace OV4;
using rz4test::Bytes;
using rz4test::hex;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

Bytes written(KivMemoryStream const& stream) {
    return stream.getBytes();
}

/// A memory stream that reports the given stream version.
class VersionStream : public KivMemoryStream {
public:
    explicit VersionStream(unsigned int version) : KivMemoryStream(16), _version(version) {}
    unsigned int getProperty(unsigned int id) const override {
        // Replacing this one property makes the stream look like an older one to its readers;
        // other ids go to the base class.
        return id == PROPERTY_VERSION_ID ? _version : KivMemoryStream::getProperty(id);
    }

private:
    unsigned int _version;
};

class FakeAttributeDefinition : public IAttributeDefinition {
public:
    unsigned int getUniqueId() const override { return 3; }
    KivValue getProperty(KivString const& name, KivValue const& fallback) const override {
        auto it = properties.find(name);
        return it == properties.end() ? fallback : it->second;
    }
    void getProperties(std::map<KivString, KivValue>& out) const override { out = properties; }
    std::map<KivString, KivValue> properties;
};

KivBlock block(std::initializer_list<unsigned char> bytes) {
    KivBlock b;
    for (unsigned char c : bytes) b.push_back(c);
    return b;
}

template <class T>
Attribute<T> attribute(T min, T max, T value = T()) {
    return Attribute<T>(3, "G", min, max, value, nullptr);
}

}  // namespace

// --- Values ---

TEST(Attributes, SettersConvertThenClampNumericalValues) {
    auto f = attribute<float>(0.0f, 10.0f);
    f.setValueFromDouble(12.5);
    EXPECT_EQ(f.getValue(), 10.0f);
    f.setValueFromString("-3");
    EXPECT_EQ(f.getValue(), 0.0f);
    f.setValue(2.5f);
    EXPECT_EQ(f.getValueAsString(), "2.5");
    f.setValue(2.0f);
    EXPECT_EQ(f.getValueAsString(), "2");
    // Comparisons with NaN are false, so neither limit applies and NaN is stored despite the range
    // 0 to 10.
    f.setValueFromKivValue(KivValue(kNaN));
    EXPECT_TRUE(std::isnan(f.getValue()));

    auto w = attribute<short>(-5, 5);
    struct Case {
        KivValue given;
        short stored;
    };
    // Doubles round half away from zero, 2.5 to 3 and -2.5 to -3, and 7.2 becomes 7 before the
    // limit makes it 5. The string goes through the KivValue path, which cuts 1.5 to 1.
    const Case cases[] = {
        {KivValue(2.5), 3}, {KivValue(-2.5), -3}, {KivValue(7.2), 5}, {KivValue(KivString("1.5")), 1}};
    for (auto const& c : cases) {
        if (c.given.getKivDataType() == KIV_FLOAT64)
            w.setValueFromDouble(c.given.toDouble());
        else
            w.setValueFromKivValue(c.given);
        EXPECT_EQ(w.getValue(), c.stored) << c.given.toString();
    }
}

TEST(Attributes, NarrowingTruncationAndTheUnclampedTypes) {
    auto b = attribute<unsigned char>(0, 255);
    // The conversion to one byte comes before the range check: 300 - 256 = 44, which lies within 0
    // to 255, so the maximum is not stored.
    b.setValueFromDouble(300.0);
    EXPECT_EQ(b.getValue(), 44);

    auto wide = attribute<long long>(0, 10);
    // A long long is not clamped, so 20 stays above the maximum of 10.
    wide.setValue(20);
    EXPECT_EQ(wide.getValue(), 20);

    auto error = attribute<KivError>(KivError{0}, KivError{100});
    error.setValueFromDouble(3.9);
    EXPECT_EQ(error.getValue().value, 3u);

    auto l = attribute<int>(0, 10);
    // A KivValue is truncated, not rounded: 7.5 gives 7 here, while rounding would give 8.
    l.setValueFromKivValue(KivValue(7.5));
    EXPECT_EQ(l.getValue(), 7);

    auto text = attribute<KivString>("m", "n", "x");
    text.setValue("zz");
    EXPECT_EQ(text.getValue(), "zz");
    // A number does not turn into text; it empties the attribute, whose numeric reading is then 0.
    text.setValueFromDouble(4.0);
    EXPECT_EQ(text.getValue(), "");
    EXPECT_EQ(text.getValueAsDouble(), 0.0);
}

TEST(Attributes, BlocksReadAsTextAndAreEmptiedByANumber) {
    auto b = attribute<KivBlock>(KivBlock(), KivBlock(), block({1, 2, 3}));
    EXPECT_EQ(b.getValueAsString(), "1 2 3");
    EXPECT_EQ(b.getValueAsDouble(), 0.0);
    b.setValueFromDouble(9.0);
    EXPECT_TRUE(b.getValue().empty());
}

TEST(Attributes, TheConstructorKeepsAValueOutsideTheRangeUntilTheNextSet) {
    auto a = attribute<int>(0, 10, 50);
    EXPECT_EQ(a.getValue(), 50);
    EXPECT_EQ(a.getMaxAsString(), "10");
    EXPECT_EQ(a.getMinAsKivValue(), KivValue(0));

    // With min above max every value ends on one of them, the minimum tested first.
    auto crossed = attribute<int>(10, 0);
    // 5 is below the minimum 10 and becomes 10; the maximum 0 is not applied afterwards. 20 passes
    // the minimum test, exceeds 0 and becomes 0.
    crossed.setValue(5);
    EXPECT_EQ(crossed.getValue(), 10);
    crossed.setValue(20);
    EXPECT_EQ(crossed.getValue(), 0);
}

TEST(Attributes, DefaultAttributesStartAtZeroAndEnumIndexesAreChecked) {
    Attribute<double> d;
    EXPECT_EQ(d.getValue(), 0.0);
    EXPECT_EQ(d.getMaxAsUnits(), 0.0);
    Attribute<long long> l;
    EXPECT_EQ(l.getValue(), 0);
    EXPECT_EQ(d.getId(), 0);
    EXPECT_EQ(d.getName(), "");

    d.setEnums({"Off", "On"});
    EXPECT_EQ(d.getNumEnums(), 2u);
    EXPECT_EQ(d.getEnum(1), "On");
    try {
        d.getEnum(2);
        FAIL() << "no exception";
    } catch (AttributeException const& e) {
        EXPECT_STREQ(e.what(), "Attribute enum index out of range");
    }
}

// --- Properties ---

TEST(Attributes, InstancePropertiesWinInLookupsButNotInTheMap) {
    FakeAttributeDefinition definition;
    definition.properties["x"] = KivValue(2);
    definition.properties["y"] = KivValue(3);
    Attribute<int> a(1, "A", 0, 10, 0, &definition);
    a.setInstanceProperty("x", KivValue(1));
    a.setInstanceProperty("z", KivValue(4));
    // x is in both places and the instance wins with 1, y comes only from the definition, and w is
    // in neither, so the fallback 9 is returned.
    EXPECT_EQ(a.getProperty("x", KivValue(0)), KivValue(1));
    EXPECT_EQ(a.getProperty("y", KivValue(0)), KivValue(3));
    EXPECT_EQ(a.getProperty("w", KivValue(9)), KivValue(9));
    // The old entry must vanish: the map is replaced, with x taken from the definition as 2 and z
    // added from the instance.
    std::map<KivString, KivValue> all{{"stale", KivValue(0)}};
    a.getProperties(all);
    EXPECT_EQ(all,
              (std::map<KivString, KivValue>{{"x", KivValue(2)}, {"y", KivValue(3)}, {"z", KivValue(4)}}));

    Attribute<int> bare(1, "A", 0, 10, 0, nullptr);
    bare.setInstanceProperty("z", KivValue(4));
    // The map still holds x, y and z from the call above. Only z may remain, so it has to be
    // emptied even without a definition.
    bare.getProperties(all);
    EXPECT_EQ(all, (std::map<KivString, KivValue>{{"z", KivValue(4)}}));
}

// --- Stream forms ---

TEST(Attributes, TheBodyIsWrittenFieldByField) {
    Attribute<short> a(3, "G", -5, 5, 2, nullptr);
    a.setEnums({"On"});
    a.setInstanceProperty("x", KivValue(static_cast<unsigned char>(1)));
    KivMemoryStream out(16);
    a.serialize(out);
    // Two-byte id, name with a four-byte length, then minimum, maximum and value in two bytes
    // each, high byte first: FF FB is -5. Enum texts and instance properties follow, each group
    // led by a four-byte count.
    EXPECT_EQ(written(out), hex("00 03  00 00 00 01 47  FF FB  00 05  00 02  00 00 00 01 00 00 00 02 4F 6E"
                                "  00 00 00 01 00 00 00 01 78 01 01"));

    KivMemoryStream typed(16);
    AttributeBase::serializeAttribute(typed, a);
    // The typed form is one type byte, 02 for short, followed by the unchanged body.
    Bytes expected = hex("02");
    expected.insert(expected.end(), out.getBytes().begin(), out.getBytes().end());
    EXPECT_EQ(written(typed), expected);
}

TEST(Attributes, FloatingBodiesCarryTheirBitPatterns) {
    KivMemoryStream single(16);
    Attribute<float>(1, "", 0.0f, 1.0f, -2.0f, nullptr).serialize(single);
    EXPECT_EQ(written(single),
              hex("00 01  00 00 00 00  00 00 00 00  3F 80 00 00  C0 00 00 00  00 00 00 00  00 00 00 00"));

    KivMemoryStream dbl(16);
    Attribute<double>(1, "", 0.0, 1.0, 0.5, nullptr).serialize(dbl);
    // Doubles are expected low byte first, so 1.0 ends in F0 3F, while the floats above start with
    // the high byte, 3F 80 for 1.0. A reader has to keep both orders.
    EXPECT_EQ(written(dbl), hex("00 01  00 00 00 00  00 00 00 00 00 00 00 00  00 00 00 00 00 00 F0 3F"
                                "  00 00 00 00 00 00 E0 3F  00 00 00 00  00 00 00 00"));
}

TEST(Attributes, AVersionEightBodyEndsAfterTheEnumTexts) {
    Attribute<short> a(3, "G", -5, 5, 2, nullptr);
    a.setEnums({"On"});
    a.setInstanceProperty("x", KivValue(1));
    KivMemoryStream out(16);
    a.serialize(out);

    VersionStream old(8);
    rz4test::fill(old, out.getBytes());
    Attribute<short> back;
    // Set before reading to show that a version 8 body leaves existing instance properties in
    // place; x is in the bytes but is not taken over.
    back.setInstanceProperty("kept", KivValue(5));
    back.deserialize(old);
    EXPECT_EQ(back.getValue(), 2);
    EXPECT_EQ(back.getEnum(0), "On");
    EXPECT_EQ(back.getProperty("kept", KivValue()), KivValue(5));
    EXPECT_EQ(back.getProperty("x", KivValue()), KivValue());
    EXPECT_EQ(old.readKivULong(), 1u);  // the property count, left unread
}

namespace {
// Writes a typed attribute, reads it back and writes it again: the bytes must agree.
template <class T>
void roundTrip(T min, T max, T value) {
    Attribute<T> a(9, "Name", min, max, value, nullptr);
    a.setEnums({"a", "b"});
    a.setInstanceProperty("p", KivValue(KivString("q")));
    KivMemoryStream first(16);
    AttributeBase::serializeAttribute(first, a);
    std::unique_ptr<AttributeBase> back = AttributeBase::deserializeAttribute(first);
    ASSERT_EQ(back->getKivDataType(), a.getKivDataType());
    EXPECT_EQ(back->getValueAsKivValue(), a.getValueAsKivValue()) << int(a.getKivDataType());
    EXPECT_EQ(back->getName(), "Name");
    EXPECT_EQ(back->getId(), 9);
    KivMemoryStream second(16);
    AttributeBase::serializeAttribute(second, *back);
    // getBytes still returns the whole stream after reading, so the read position does not affect
    // this comparison.
    EXPECT_EQ(second.getBytes(), first.getBytes()) << int(a.getKivDataType());
}
}  // namespace

TEST(Attributes, EveryTypeSurvivesItsTypedForm) {
    OV4::registerTypedObjectCreators();
    roundTrip<signed char>(-3, 3, -2);
    roundTrip<unsigned char>(0, 200, 7);
    roundTrip<short>(-300, 300, 299);
    roundTrip<unsigned short>(0, 60000, 40000);
    roundTrip<int>(-70000, 70000, 12);
    roundTrip<unsigned int>(0, 4000000000u, 3999999999u);
    roundTrip<float>(-1.5f, 1.5f, 0.25f);
    roundTrip<double>(-1e300, 1e300, 3.5);
    roundTrip<KivBlock>(KivBlock(), KivBlock(), block({0, 255}));
    roundTrip<KivString>("", "", "text");
    // The value lies outside 0 to 10 and must survive: neither the constructor nor reading back
    // brings it into the range.
    roundTrip<long long>(0, 10, -5000000000LL);
    roundTrip<unsigned long long>(0, 10, 18000000000000000000ULL);
    KivBigBlock big;
    big.push_back(4);
    roundTrip<KivBigBlock>(KivBigBlock(), KivBigBlock(), big);
    roundTrip<KivUnits>(KivUnits{-1.0}, KivUnits{1.0}, KivUnits{0.5});
    roundTrip<KivPercent>(KivPercent{0.0}, KivPercent{100.0}, KivPercent{33.0});
    roundTrip<KivError>(KivError{0}, KivError{9}, KivError{7});
}

TEST(Attributes, ATypedFormOfAnUnknownCodeIsAReadError) {
    OV4::registerTypedObjectCreators();
    KivMemoryStream in(16);
    rz4test::fill(in, hex("0D 00 01"));
    try {
        AttributeBase::deserializeAttribute(in);
        FAIL() << "no exception";
    } catch (KivStreamReadException const& e) {
        EXPECT_STREQ(e.what(), "Stream read error");
    }
    // A body that ends early leaves nothing behind (the sanitizer checks for leaks).
    KivMemoryStream cut(16);
    // After the type code and id the name claims five bytes, but only 41 follows.
    rz4test::fill(cut, hex("09 00 01 00 00 00 05 41"));
    EXPECT_THROW(AttributeBase::deserializeAttribute(cut), KivStreamReadException);
}

TEST(Attributes, TheValueFormIsAppliedLikeAnyTypedValue) {
    auto l = attribute<int>(0, 5);
    KivMemoryStream in(16);
    // 7.5 is truncated to 7 for the int attribute and then limited to the maximum 5.
    KivValue(7.5).serialize(in);
    l.deserializeValue(in);
    EXPECT_EQ(l.getValue(), 5);

    KivMemoryStream out(16);
    l.serializeValue(out);
    EXPECT_EQ(written(out), hex("04 00 00 00 05"));

    KivMemoryStream unknown(16);
    rz4test::fill(unknown, hex("0D 00"));
    try {
        l.deserializeValue(unknown);
        FAIL() << "no exception";
    } catch (OV4Exception const& e) {
        EXPECT_STREQ(e.what(), "Unknown Kivnet type");
    }
    // A failed read keeps the old value, here the 5 from the first read.
    EXPECT_EQ(l.getValue(), 5);
}

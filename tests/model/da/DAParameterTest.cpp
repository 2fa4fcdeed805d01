/*
 * Exercises a typed, two-dimensional control parameter: its shape and element numbering, dirty
 * bits, listeners, value conversion and its binary stream form. A write goes through one path: the
 * index is resolved to a linear element, the value is converted and then held to the range, the
 * dirty bit is set unless the parameter is a sensor, and the listeners are told whether the value
 * changed. The stream tests compare exact bytes and demand that a refused stream leaves the
 * parameter as it was. Most tests build their parameter with the helper below, which fixes the id
 * at 9 so that messages and log entries can be compared literally.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/OV4Exception.h"
#include "core/streams/KivMemoryStream.h"
#include "core/values/KivTypeFactoryBase.h"
#include "model/TypedObjectCreators.h"
#include "model/da/BadDAParameterException.h"
#include "model/da/BadDAParameterIndexException.h"
#include "model/da/BadDAParameterTypeException.h"
#include "model/da/DAParameter.h"
#include "model/da/DAParameterIndex.h"
#include "model/da/DAParameterListener.h"
#include "tests/core/AllocationCounter.h"
#include "tests/model/da/DATestSupport.h"
#include "tests/support/ExceptionText.h"

using namespace OV4;
using testsupport::messageOf;

namespace {

using Index = DAParameterIndex;
using datest::Bytes;
using datest::hex;
using datest::readInto;
using datest::written;

template <class T>
std::unique_ptr<DAParameter<T>> parameter(T min, T max, T def, unsigned int w = 1, unsigned int h = 1,
                                          unsigned int flags = 0) {
    return std::make_unique<DAParameter<T>>(9, "g", flags, 0, min, max, def, w, h, "", "");
}

/// Logs "<name>(<id>,<x>,<y>,<changed>)"; `during` runs inside the first call.
struct Listener : DAParameterListener {
    Listener(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
    void onChange(DAParameterBase& p, DAParameterIndex const& i, bool changed) override {
        log.push_back(name + "(" + std::to_string(p.getId()) + "," + std::to_string(i.x) + "," +
                      std::to_string(i.y) + "," + (changed ? "1" : "0") + ")");
        if (during) {
            // The action may delete this very listener, so it is moved to a local that outlives
            // the object. Clearing the member first also keeps a nested write from running the
            // action a second time.
            auto action = std::move(during);
            during = nullptr;
            action();
        }
    }
    std::string name;
    std::vector<std::string>& log;
    std::function<void()> during;
};

// Empties the log as well, so each expectation sees just the calls made since the previous one.
std::string joined(std::vector<std::string>& log) {
    std::string all;
    for (auto const& entry : log) all += (all.empty() ? "" : " ") + entry;
    log.clear();
    return all;
}

// UBYTE, id 9, "g", 2 x 1, port type 3, min 0, max 100, default 7, values 7 and 50, element 1 dirty.
const char* const kFixture =
    "00000001 67 00000009 00000002 00000002 00000001 00000002 00 01 00000000 00000000 00000000 00000003 "
    "00 64 07 00000002 07 32";

}  // namespace

// --- Shape, index and dirty bits ---

TEST(DAParameterShape, ZeroSidesBecomeOneAndEveryBitStartsClear) {
    DAParameter<float> p(1, "p", 0, 0, 0.f, 1.f, 0.f, 0, 5, "", "");
    EXPECT_EQ(p.getWidth(), 1u);
    EXPECT_EQ(p.getHeight(), 5u);
    EXPECT_EQ(p.getCount(), 5u);
    // The second argument tells isDirty whether to clear the bit; false only looks.
    for (unsigned int y = 0; y < 5; ++y) EXPECT_FALSE(p.isDirty(Index(0, y), false));
    DAParameter<float> single(1, "p", 0, 0, 0.f, 1.f, 0.f, 0, 0, "", "");
    EXPECT_EQ(single.getCount(), 1u);
    EXPECT_EQ(DAParameter<int>().getCount(), 1u);
}

TEST(DAParameterShape, ElementsAreNumberedWithoutWrapping) {
    auto p = parameter<int>(0, 100, 0, 4, 2);
    // The linear number is x + y * width, here 1 + 1 * 4 = 5.
    EXPECT_EQ(p->getIndex(Index(1, 1)), 5u);
    p->setValue(42, Index(5, 0));  // x beyond the width reaches into the next row
    EXPECT_EQ(p->getValue(Index(1, 1)), 42);
    EXPECT_TRUE(p->isDirty(Index(1, 1), true));
    // The call before this one read the bit and cleared it.
    EXPECT_FALSE(p->isDirty(Index(1, 1), true));

    // Wrapped in 32 bits these would be elements 0 and 3.
    for (Index const& out : {Index(0, 2), Index(0, 0x40000000), Index(0xFFFFFFFF, 1)}) {
        // Element 8 is the first beyond the 4 x 2 shape. The other two give 4 * 0x40000000 = 2^32
        // and 0xFFFFFFFF + 4 = 2^32 + 3, so the sum needs more than 32 bits to be seen as out of
        // range.
        std::string const where = std::to_string(out.x) + "," + std::to_string(out.y);
        EXPECT_THROW(p->setValue(1, out), BadDAParameterIndexException) << where;
        EXPECT_THROW(p->getValue(out), BadDAParameterIndexException) << where;
        // Reads and writes of a bad index throw, whereas the dirty bit calls ignore it and report
        // a clean element.
        p->dirty(out);
        EXPECT_FALSE(p->isDirty(out, true)) << where;
        p->clean(out);
    }
    // Walks all eight elements through x alone to show that none of the refused calls touched a
    // value or a bit.
    for (unsigned int i = 0; i < 8; ++i) {
        EXPECT_FALSE(p->isDirty(Index(i, 0), false)) << i;
        EXPECT_EQ(p->getValue(Index(i, 0)), i == 5 ? 42 : 0) << i;
    }
}

TEST(DAParameterShape, ResizingKeepsLinearPositionsAndRefusesShapesBeyond32Bits) {
    auto p = parameter<int>(0, 100, 7, 3, 2);
    p->setValue(11, Index(2, 1));
    // Element 2 + 1 * 3 = 5 of the 3 x 2 shape is reached as 1 + 2 * 2 = 5 in the 2 x 3 shape.
    // Value and dirty bit stay with the linear number, not with the coordinates.
    p->setSize(2, 3);
    EXPECT_EQ(p->getWidth(), 2u);
    EXPECT_EQ(p->getHeight(), 3u);
    EXPECT_EQ(p->getValue(Index(1, 2)), 11);  // still element 5
    EXPECT_TRUE(p->isDirty(Index(1, 2), false));

    auto q = parameter<int>(0, 100, 7);
    q->setValue(3, Index());
    q->setSize(2, 2);
    EXPECT_EQ(q->getCount(), 4u);
    EXPECT_EQ(q->getValue(Index(0, 0)), 3);
    EXPECT_TRUE(q->isDirty(Index(0, 0), false));
    // Elements added by growing take the default of 7 and start clean, while element 0 keeps both
    // its value and its bit.
    for (unsigned int i = 1; i < 4; ++i) {
        EXPECT_EQ(q->getValue(Index(i, 0)), 7);
        EXPECT_FALSE(q->isDirty(Index(i, 0), false));
    }
    // 0x10000 * 0x10000 is 2^32, which would wrap to a count of 0. The shape is checked before
    // anything is assigned, so the old size survives the exception.
    EXPECT_EQ(messageOf([&] { q->setSize(0x10000, 0x10000); }),
              "Control index out of bounds. Control ID = 9Index = 65536, 65536");
    EXPECT_EQ(q->getWidth(), 2u);
    EXPECT_EQ(q->getCount(), 4u);
}

TEST(DAParameterExceptions, TextsAndFamily) {
    EXPECT_EQ(messageOf<DAParameterException>([] { throw BadDAParameterException(9); }),
              "Control not found. Control ID = 9");
    EXPECT_EQ(messageOf<DAParameterException>([] { throw BadDAParameterTypeException(9); }),
              "Incorrect control type. Control ID = 9");
    EXPECT_EQ(messageOf<DAParameterException>([] { throw BadDAParameterIndexException(7, Index(2, 3)); }),
              "Control index out of bounds. Control ID = 7Index = 2, 3");
}

// --- Listeners ---

TEST(DAParameterListeners, HeldOnceInOrderAndToldOfEveryWrite) {
    std::vector<std::string> log;
    Listener a("a", log), b("b", log), absent("x", log);
    auto p = parameter<int>(0, 100, 0, 4, 2);
    p->addListener(&a);
    p->addListener(&b);
    p->addListener(&a);  // moves to the end
    // Removing a listener that was not added does nothing.
    p->removeListener(&absent);
    EXPECT_TRUE(p->setValue(5, Index(5, 0)));
    // The listener receives the coordinates the caller passed: (5,0) here and (1,1) in the next
    // write, though both name element 5.
    EXPECT_EQ(joined(log), "b(9,5,0,1) a(9,5,0,1)");
    // An unchanged value returns false but is still announced, with the last log field 0.
    EXPECT_FALSE(p->setValue(5, Index(1, 1)));
    EXPECT_EQ(joined(log), "b(9,1,1,0) a(9,1,1,0)");
    EXPECT_TRUE(p->isDirty(Index(1, 1), false));  // set again, still dirty
}

TEST(DAParameterListeners, ChangesDuringAWriteTakeEffectSafely) {
    std::vector<std::string> log;
    auto p = parameter<int>(0, 100, 0, 2, 1);
    // Allocated with new because the listener deletes itself from inside its own callback.
    auto* self = new Listener("self", log);
    Listener later("later", log), added("added", log);
    p->addListener(self);
    p->addListener(&later);
    // While the first listener is being told, it removes and deletes itself, removes the one due
    // next and adds another. The walk must neither touch the deleted object nor call the removed
    // one, and the newcomer waits for the next write.
    self->during = [&] {
        p->removeListener(self);
        delete self;
        p->removeListener(&later);
        p->addListener(&added);
    };
    p->setValue(1, Index());
    EXPECT_EQ(joined(log), "self(9,0,0,1)");
    p->setValue(2, Index());
    EXPECT_EQ(joined(log), "added(9,0,0,1)");

    // A write from inside a listener is told to everyone before the outer write continues.
    Listener outer("outer", log);
    p->addListener(&outer);
    added.during = [&] { p->setValue(3, Index(1, 0)); };
    p->setValue(4, Index());
    // The inner write to element 1 completes its whole round, added then outer, before the first
    // round goes on. The outer listener thus hears about element 1 ahead of element 0, although
    // element 0 was written first.
    EXPECT_EQ(joined(log), "added(9,0,0,1) added(9,1,0,1) outer(9,1,0,1) outer(9,0,0,1)");
}

TEST(DAParameterListeners, AnElementWriteAllocatesNothing) {
    struct Quiet : DAParameterListener {
        void onChange(DAParameterBase&, DAParameterIndex const&, bool) override { ++calls; }
        int calls = 0;
    } quiet;
    auto p = parameter<float>(-1.f, 1.f, 0.f, 8, 1);
    p->addListener(&quiet);
    // Opened after the parameter and its listener exist, so that just the eight writes are
    // counted. A notification that copied the listener list to the heap would fail here.
    rz4test::AllocationWindow window;
    for (unsigned int i = 0; i < 8; ++i) p->setValueFromDouble(0.1 * i, Index(i, 0));
    EXPECT_EQ(window.allocations(), 0);
    EXPECT_EQ(quiet.calls, 8);
}

// --- Sets and texts ---

TEST(DAParameterValues, SetsConvertThenApplyTheRange) {
    struct Case {
        const char* what;
        std::function<std::string()> run;
        const char* stored;
    };
    // The lambda holds its own copy of the shared pointer, so consecutive cases on one parameter
    // work on the same object and see the value left by the case before.
    auto fromDouble = [](auto p, double x) {
        return [p, x]() {
            p->setValueFromDouble(x, Index());
            return std::string(p->getValueAsString(Index()));
        };
    };
    std::shared_ptr<DAParameter<unsigned char>> ubyte = parameter<unsigned char>(0, 255, 0);
    std::shared_ptr<DAParameter<int>> longs = parameter<int>(-10, 10, 0);
    // With the limits reversed the minimum is tested first: 3 and 0 are below 5 and become 5,
    // while 7 passes that test, exceeds 1 and becomes 1.
    std::shared_ptr<DAParameter<int>> upsideDown = parameter<int>(5, 1, 0);
    std::shared_ptr<DAParameter<KivError>> error =
        parameter<KivError>(KivError{0}, KivError{100}, KivError{0});
    std::shared_ptr<DAParameter<unsigned int>> ulong = parameter<unsigned int>(0, 4294967295u, 0);
    // The default is 9 so that the 0 expected for -5 can only come from the write.
    std::shared_ptr<DAParameter<unsigned long long>> ulong64 = parameter<unsigned long long>(0, ~0ull, 9);
    std::shared_ptr<DAParameter<long long>> long64 = parameter<long long>(-5, 5, 0);
    // Narrow types wrap before the range applies: 300.4 rounds to 300 and 300 - 256 leaves 44, and
    // -0.5 rounds to -1, which is 255 in a byte. Halves round away from zero, so -2.5 becomes -3.
    // The error type truncates instead, 2.9 to 2. An unsigned 64-bit value does not wrap; -5
    // becomes 0.
    const Case cases[] = {
        {"UBYTE 300.4", fromDouble(ubyte, 300.4), "44"},
        {"UBYTE -0.5", fromDouble(ubyte, -0.5), "255"},
        {"LONG -2.5", fromDouble(longs, -2.5), "-3"},
        {"LONG 2.5", fromDouble(longs, 2.5), "3"},
        {"LONG 12", fromDouble(longs, 12), "10"},
        {"min above max, 3", fromDouble(upsideDown, 3), "5"},
        {"min above max, 0", fromDouble(upsideDown, 0), "5"},
        {"min above max, 7", fromDouble(upsideDown, 7), "1"},
        {"ERROR 2.9", fromDouble(error, 2.9), "2"},
        {"ULONG -1", fromDouble(ulong, -1), "4294967295"},
        {"ULONG64 -5", fromDouble(ulong64, -5), "0"},
        {"LONG64 -7", fromDouble(long64, -7), "-5"},
        {"UBYTE text ' 300x'",
         [&] {
             // Leading blanks are skipped and reading stops at the x, after which 300 wraps to 44
             // just as the number does.
             ubyte->setValueFromString(" 300x", Index());
             return std::string(ubyte->getValueAsString(Index()));
         },
         "44"},
    };
    for (auto const& c : cases) EXPECT_EQ(c.run(), c.stored) << c.what;
}

TEST(DAParameterValues, FloatsClampKeepNaNAndReportChanges) {
    auto p = parameter<float>(0.f, 1.f, 0.f);
    EXPECT_TRUE(p->setValueFromDouble(1.5, Index()));
    EXPECT_EQ(p->getValue(Index()), 1.f);
    // The stored value was already clamped to 1, so writing 1.0 is no change.
    EXPECT_FALSE(p->setValueFromDouble(1.0, Index()));
    // NaN compares false with both limits and therefore passes the clamp unaltered.
    EXPECT_TRUE(p->setValueFromDouble(std::nan(""), Index()));
    EXPECT_TRUE(std::isnan(p->getValue(Index())));
    EXPECT_TRUE(p->setValueFromDouble(std::nan(""), Index()));  // a NaN never equals the old one
}

TEST(DAParameterValues, TextAndBlocksAreStoredAsGiven) {
    auto s = parameter<KivString>("b", "c", "b");
    s->setValueFromString("zzz", Index());
    EXPECT_EQ(s->getValue(Index()), "zzz");  // outside min..max, kept
    // A number has no text form here: the string becomes empty, which differs from "zzz" and
    // counts as a change. Read back as a number, the empty text is 0.
    EXPECT_TRUE(s->setValueFromDouble(4.5, Index()));
    EXPECT_EQ(s->getValue(Index()), "");
    EXPECT_EQ(s->getValueAsDouble(Index()), 0);

    auto block = parameter<KivBlock>(KivBlock(), KivBlock(), KivBlock());
    block->setValueFromString("1 2 3", Index());
    EXPECT_EQ(block->getValueAsString(Index()), "1 2 3");
}

TEST(DAParameterValues, TextsOut) {
    EXPECT_EQ(parameter<float>(0.f, 1.f, 0.5f)->getValueAsString(Index()), "0.5");
    EXPECT_EQ(parameter<double>(0, 5, 2)->getValueAsString(Index()), "2");
    // All twenty digits must be exact, which a detour through double would spoil: it would end in
    // 616.
    EXPECT_EQ(parameter<unsigned long long>(0, ~0ull, ~0ull)->getValueAsString(Index()),
              "18446744073709551615");
}

TEST(DAParameterValues, ASensorWriteLeavesTheDirtyBitsAlone) {
    std::vector<std::string> log;
    Listener a("a", log);
    auto sensor = parameter<int>(0, 10, 0, 1, 1, DAParameterBase::FLAG_SENSOR);
    sensor->addListener(&a);
    EXPECT_FALSE(sensor->setValue(0, Index()));
    EXPECT_FALSE(sensor->isDirty(Index(), false));
    // The listener is told even though neither the value nor the dirty bit changed.
    EXPECT_EQ(joined(log), "a(9,0,0,0)");
}

TEST(DAParameterValues, TypedValuesMustMatchTheParameterType) {
    auto p = parameter<float>(0.f, 1.f, 0.25f);
    // 0.5 without the suffix is a double, and a float parameter refuses it rather than converting.
    // The same number as 0.5f is accepted two lines on.
    EXPECT_EQ(messageOf([&] { p->setValueFromKivValue(KivValue(0.5), Index()); }),
              "Incorrect control type. Control ID = 9");
    EXPECT_TRUE(p->setValueFromKivValue(KivValue(0.5f), Index()));
    EXPECT_EQ(p->getValueAsKivValue(Index()), KivValue(0.5f));

    KivMemoryStream stream(0);
    KivValue(7).serialize(stream);
    EXPECT_EQ(messageOf([&] { p->deserializeValue(stream, Index()); }), "KivValue type missmatch");
    // The type is checked before the value is stored, so the 0.5 from the earlier write is still
    // there.
    EXPECT_EQ(p->getValue(Index()), 0.5f);

    KivMemoryStream good(0);
    // Writes and then reads the same stream without repositioning it in between.
    parameter<float>(0.f, 1.f, 0.75f)->serializeValue(good, Index());
    p->deserializeValue(good, Index());
    EXPECT_EQ(p->getValue(Index()), 0.75f);
}

// --- Stream form ---

TEST(DAParameterStream, TheFixtureBytes) {
    DAParameter<unsigned char> p(9, "g", 0, 3, 0, 100, 7, 2, 1, "", "");
    // Only the second element is written, so the first keeps its default and a clear bit, which
    // lets the bytes show both states.
    p.setValue(50, Index(1, 0));
    EXPECT_EQ(written(p), hex(kFixture));
    EXPECT_EQ(written(p).size(), 52u);

    DAParameter<unsigned char> back;
    // Starts from a default parameter, so name, port type, shape, range, values and bits all have
    // to come from the stream.
    readInto(back, hex(kFixture));
    EXPECT_EQ(back.getName(), "g");
    EXPECT_EQ(back.getPortType(), 3u);
    EXPECT_EQ(back.getValue(Index(1, 0)), 50);
    EXPECT_TRUE(back.isDirty(Index(1, 0), false));
    EXPECT_FALSE(back.isDirty(Index(0, 0), false));
    EXPECT_EQ(written(back), hex(kFixture));
}

TEST(DAParameterStream, EveryTypeRoundTripsThroughADefaultParameter) {
    OV4::registerTypedObjectCreators();
    const KivDataType codes[] = {KIV_BYTE,     KIV_UBYTE,   KIV_WORD,    KIV_UWORD,  KIV_LONG,   KIV_ULONG,
                                 KIV_FLOAT32,  KIV_FLOAT64, KIV_BLOCK,   KIV_STRING, KIV_LONG64, KIV_ULONG64,
                                 KIV_BIGBLOCK, KIV_UNITS,   KIV_PERCENT, KIV_ERROR};
    for (KivDataType code : codes) {
        std::unique_ptr<DAParameterBase> source(getTypeFactory(code)->createDAParameter());
        // Reads a parameter's own bytes back into itself, which checks that the default shape
        // passes the consistency checks of the reader.
        readInto(*source, written(*source));  // the default form reads back
        source->setSize(3, 2);
        // Writes the last element, number 2 + 1 * 3 = 5, and then the first, leaving those between
        // at their defaults and clean.
        source->setValueFromString("3", Index(2, 1));
        source->setValueFromString("1", Index(0, 0));
        Bytes const bytes = written(*source);
        std::unique_ptr<DAParameterBase> copy(getTypeFactory(code)->createDAParameter());
        readInto(*copy, bytes);
        EXPECT_EQ(copy->getKivDataType(), code);
        EXPECT_EQ(copy->getWidth(), 3u) << int(code);
        // Compares with the source and not with "3", since the range and text format of each type
        // decide what was really stored.
        EXPECT_EQ(copy->getValueAsString(Index(2, 1)), source->getValueAsString(Index(2, 1))) << int(code);
        // Writing the copy again covers what is not read individually, such as the range and the
        // dirty bits.
        EXPECT_EQ(written(*copy), bytes) << int(code);
    }
}

TEST(DAParameterStream, ShapesThatDisagreeAreRefusedAndChangeNothing) {
    struct Case {
        const char* what;
        const char* bytes;
    };
    // Count, width times height, number of dirty bits and number of values must all agree. The
    // constructor turns a zero side into 1, but a stream with width 0 is refused.
    const Case cases[] = {
        {"count 3 with 2 x 1",
         "00000001 67 00000009 00000003 00000002 00000001 00000003 00 01 00 00000000 00000000 00000000 "
         "00000003 "
         "00 64 07 00000003 07 32 01"},
        {"two dirty bits for three elements",
         "00000001 67 00000009 00000003 00000003 00000001 00000002 00 01 00000000 00000000 00000000 00000003 "
         "00 64 07 00000003 07 32 01"},
        {"one value for two",
         "00000001 67 00000009 00000002 00000002 00000001 00000002 00 01 00000000 00000000 00000000 00000003 "
         "00 64 07 00000001 07"},
        {"width 0",
         "00000001 67 00000009 00000000 00000000 00000001 00000000 00000000 00000000 00000000 00000003 "
         "00 64 07 00000000"},
    };
    for (auto const& c : cases) {
        // Name, id, range and default differ from those in the streams, so a field assigned before
        // the failure would show in the bytes compared below.
        DAParameter<unsigned char> p(1, "keep", 0, 0, 0, 9, 4, 1, 1, "", "");
        Bytes const before = written(p);
        // The case with a missing value is found out only near the end of the data, after name,
        // shape and range have been read. Those must not reach the parameter until the whole
        // stream has been accepted.
        EXPECT_EQ(messageOf([&] { readInto(p, hex(c.bytes)); }), "Stream read error") << c.what;
        EXPECT_EQ(written(p), before) << c.what;
    }
}

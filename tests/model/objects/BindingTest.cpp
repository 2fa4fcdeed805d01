// Bindings of SVs to device-abstraction parameter elements: control and sensor copies, raw or in
// units through a script, the on-change flag, the binding's variable, the object's bind forms and
// their refusals, sensor reads, and bindings deleted while their parameter calls its listeners.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/addresses/InternalAddress.h"
#include "model/da/BadDAParameterException.h"
#include "model/da/DAParameter.h"
#include "model/da/DAParameterListener.h"
#include "model/da/SVBinding.h"
#include "model/objects/callbacks/BindingCallback.h"
#include "model/scripting/ScriptManager.h"
#include "model/sv/SV.h"
#include "tests/model/da/DATestSupport.h"
#include "tests/model/objects/ObjectTestSupport.h"
#include "tests/model/sv/SVTestSupport.h"
#include "tests/support/ExceptionText.h"

using namespace OV4;
using testsupport::messageOf;

namespace {

// The upper 16 bits of a parameter id are matched against the block's type and the lower 16 tell
// its parameters apart. 0x00020001 therefore fits the type-2 block, while an id starting with
// 0x0003 is refused by bind.
unsigned int const kGain = 0x00020001;   ///< control parameter of the type-2 block, 1 x 4
unsigned int const kMeter = 0x00020002;  ///< sensor parameter of the type-2 block, 1 x 4
// The bound element; the tests use its neighbour (0, 2) to show that a binding leaves other
// elements of the same parameter alone.
DAParameterIndex const kBound(0, 1);

/// Object 12 with float SVs 1 (control) and 2 (sensor), 0..10, and block 1 of type 2 logging its updates.
class BindingTest : public ::testing::Test {
protected:
    BindingTest() {
        ::testing::internal::CaptureStdout();
        // The startup runs between capture and release of stdout, so whatever it prints stays out
        // of the test output.
        ScriptManager::getScriptManager()->startup();
        ::testing::internal::GetCapturedStdout();
        // Owner and flags are filled in before the SVs are built on these definitions. The sensor
        // flag decides the direction of a binding: without it the SV writes the parameter, with it
        // the parameter writes the SV.
        control.owner = &object;
        sensor.owner = &object;
        sensor.flags = SVBase::FLAG_SENSOR;
        object.addSV(std::make_unique<SV<float>>(1, control), "Gain");
        object.addSV(std::make_unique<SV<float>>(2, sensor), "Meter");
        block = new datest::LoggingBlock(1, type, log);
        // Elements start at -1, a value outside the SV's 0..10, so an element that no binding has
        // written is recognisable.
        block->addParameter(new DAParameter<float>(kGain, "gain", 0, 0, -100.f, 100.f, -1.f, 1, 4, "", ""));
        block->addParameter(new DAParameter<float>(kMeter, "meter", DAParameterBase::FLAG_SENSOR, 0, -100.f,
                                                   100.f, 0.f, 1, 4, "", ""));
        block->setParentPO(&object);
        object.addDeviceAbstractionReference(1, block, true);
    }

    // The result of findSV is dereferenced unchecked, so the id has to be 1 or 2.
    SVBase& sv(unsigned short id) { return *object.findSV(id, Admin); }
    double element(unsigned int parameterId, DAParameterIndex index = kBound) {
        return block->getParameterBase(parameterId).getValueAsDouble(index);
    }
    /// A hardware write of the sensor parameter.
    void measure(double value, DAParameterIndex index = kBound) {
        block->getParameterBase(kMeter).setValueFromDouble(value, index);
    }

    objtest::Log treeLog;
    KivObject object{12};
    svtest::FakeDefinition<float> control{0.f, 10.f, 0.f};
    svtest::FakeDefinition<float> sensor{0.f, 10.f, 0.f};
    datest::TestType type{2, "eq"};
    datest::Log log;
    datest::LoggingBlock* block = nullptr;
};

TEST_F(BindingTest, ControlBindingsWriteTheElementByTheirFlags) {
    struct Case {
        char const* what;
        bool raw;
        char const* script;
        bool onChange;
        double first;   ///< the element after setting the SV to 3
        double second;  ///< after the element is reset to -1 and the SV set to 3 again
    };
    Case const cases[] = {
        {"units with script", false, "sv * 2", false, 6.0, 6.0},
        {"units", false, "", false, 3.0, 3.0},
        {"raw", true, "", false, 3.0, 3.0},
        {"on change", false, "", true, 3.0, -1.0},
        {"raw ignores the script", true, "sv * 2", false, 3.0, 3.0},
    };
    // With the SV at 3, "sv * 2" writes 6 to the element, while the raw binding skips the same
    // script and writes 3.
    for (auto const& c : cases) {
        // Drops the binding of the previous case, which would otherwise write the same element
        // too.
        object.getBindings().clear();
        // Back to 0, so that the next set to 3 is a real change and an on-change binding fires.
        sv(1).setValueFromUnits(0, Admin, false);
        object.bind(1, 1, kGain, c.script, c.raw, c.onChange, kBound);
        sv(1).setValueFromUnits(3, Admin, true);
        EXPECT_EQ(element(kGain), c.first) << c.what;
        // The element is reset behind the SV's back. The SV still holds 3, so setting 3 again is
        // no change: a plain binding writes the element anew, an on-change binding leaves the -1.
        block->setParameterFromDouble(kGain, -1, kBound);
        sv(1).setValueFromUnits(3, Admin, true);
        EXPECT_EQ(element(kGain), c.second) << c.what;
        EXPECT_EQ(element(kGain, DAParameterIndex(0, 2)), -1.0) << c.what;
    }
}

TEST_F(BindingTest, SensorBindingsCopyTheBoundElementIntoTheSV) {
    struct Case {
        char const* what;
        bool raw;
        char const* script;
        double sv;        ///< after the parameter receives 5
        double variable;  ///< the binding's variable afterwards
    };
    Case const cases[] = {
        {"units with script", false, "sv * 2", 10.0, 10.0},
        {"units", false, "", 5.0, 5.0},
        {"raw", true, "", 5.0, 0.0},
    };
    for (auto const& c : cases) {
        object.getBindings().clear();
        object.bind(2, 1, kMeter, c.script, c.raw, false, kBound);
        // Binding a sensor SV stores the binding in the SV itself, which is how the test reaches
        // it.
        SVBinding* binding = sv(2).sensorBinding;
        ASSERT_NE(binding, nullptr) << c.what;
        EXPECT_EQ(binding->getVariable("sv").toDouble(), 0.0) << c.what;
        // With the script, 5 * 2 = 10 ends up in both the SV and the variable. The raw copy puts 5
        // into the SV but does not touch the variable, which still reads 0.
        measure(5);
        EXPECT_EQ(sv(2).getValueAsUnits(Admin, false), c.sv) << c.what;
        EXPECT_EQ(binding->getVariable("anything").toDouble(), c.variable) << c.what;
        // Brings element and SV back to 0, so the next case starts with nothing left over from
        // this one.
        measure(0);
        sv(2).setValueFromUnits(0, Admin, false);
    }
}

TEST_F(BindingTest, ASensorIsNeverWrittenFromItsSVAndAnyElementWriteCopiesTheBoundOne) {
    object.bind(2, 1, kMeter, "", false, false, kBound);
    // A sensor binding registers no callback on the object, so a set of the SV has no path to the
    // parameter.
    EXPECT_TRUE(object.getCallbacks().empty());
    measure(4);
    sv(2).setValueFromUnits(9, Admin, true);
    EXPECT_EQ(element(kMeter), 4.0);
    // Writing the neighbour with 7 still triggers the copy, but it takes the bound element: the SV
    // goes from 9 back to 4, not to 7.
    measure(7, DAParameterIndex(0, 2));
    EXPECT_EQ(sv(2).getValueAsUnits(Admin, false), 4.0);
}

TEST_F(BindingTest, TheBindingsVariableIsExactlySvAndReadsTheSVInUnits) {
    object.bind(1, 1, kGain, "", false, false, kBound);
    // The cast holds because the one binding here is a control binding, which is kept as a
    // BindingCallback.
    auto& callback = static_cast<BindingCallback&>(*object.getBindings().front());
    SVBinding& binding = callback.getBinding();
    sv(1).setValueFromUnits(3, Admin, false);
    EXPECT_TRUE(binding.hasVariable("sv"));
    EXPECT_FALSE(binding.hasVariable("SV"));
    // getVariable ignores the name it is given; the exact, case-sensitive check is made by
    // hasVariable alone.
    EXPECT_EQ(binding.getVariable("other").toDouble(), 3.0);
    EXPECT_EQ(binding.getParentContext(), &object);
    EXPECT_EQ(callback.toString(), "Binding callback to 1");
    EXPECT_EQ(callback.getType(), 1u);
    EXPECT_EQ(callback.getSVId(), 1);
    EXPECT_EQ(callback.getRegisteredObject(), &object);
}

TEST_F(BindingTest, BindFindsItsPartsOrRefusesWithTheirTexts) {
    object.bind("Gain", "block", "gain", "", false, false, kBound);
    // The KivString selects the overload that takes numeric SV and block ids but a parameter name.
    object.bind(1, 1, KivString("gain"), "", false, false, DAParameterIndex(0, 2));
    sv(1).setValueFromUnits(2, Admin, true);
    EXPECT_EQ(element(kGain), 2.0);
    EXPECT_EQ(element(kGain, DAParameterIndex(0, 2)), 2.0);
    EXPECT_EQ(object.getBindings().size(), 2u);

    // The type in the parameter id is compared with the block's type before the parameter is
    // looked up, hence a text about the device abstraction and not about the control.
    EXPECT_EQ(messageOf([&] { object.bind(1, 1, 0x00030001u, "", false, false, kBound); }),
              "Incorrect device abstraction. Id = 1. Required 3. Actual 2.");
    // The type matches this time, so the lookup itself fails; 0x00020009 is 131081 in decimal.
    EXPECT_EQ(messageOf([&] { object.bind(1, 1, 0x00020009u, "", false, false, kBound); }),
              "Control not found. Control ID = 131081");
    EXPECT_EQ(object.getBindings().size(), 2u);

    // A refused binding leaves no listener: the next write reaches only the two bindings.
    SVBindingInfo const unknown(1, 1, 9, "", false, false, kBound);
    // Built directly, the binding does not go through bind's type check: the upper half of id 9 is
    // 0, yet the text is about the missing control.
    EXPECT_EQ(messageOf([&] { SVBinding(&object, sv(1), *block, unknown); }),
              "Control not found. Control ID = 9");
}

TEST_F(BindingTest, StartSensorReadReachesTheDAOfASensorBinding) {
    object.bind(2, 1, kMeter, "sv * 2", false, false, kBound);
    // The read request makes the block update, the reading arrives at the sensor parameter, and
    // the binding's script turns 2.5 into 5.
    block->reading = 2.5;
    sv(2).startSensorRead();
    EXPECT_EQ(datest::take(log), "update");
    EXPECT_EQ(sv(2).getValueAsUnits(Admin, false), 5.0);

    // A control SV reads nothing.
    object.bind(1, 1, kGain, "", false, false, kBound);
    object.startSensorRead(sv(1));
    EXPECT_EQ(datest::take(log), "");
}

/// Deletes the object's bindings when its parameter is written.
struct Clearer : DAParameterListener {
    explicit Clearer(KivObject& object) : object(object) {}
    void onChange(DAParameterBase&, DAParameterIndex const&, bool) override {
        ++calls;
        // Destroys the bindings while the parameter is still going through its listeners, one of
        // which belongs to a binding.
        object.getBindings().clear();
    }
    KivObject& object;
    int calls = 0;
};

TEST_F(BindingTest, ABindingDeletedWhileItsParameterCallsItsListenersIsSkipped) {
    Clearer clearer(object);
    // Registered before the binding, so the clearer is called first. In the other order the
    // binding would have copied the 6 into the SV before being deleted.
    block->getParameterBase(kMeter).addListener(&clearer);
    object.bind(2, 1, kMeter, "", false, false, kBound);
    measure(6);
    EXPECT_EQ(clearer.calls, 1);
    EXPECT_TRUE(object.getBindings().empty());
    EXPECT_EQ(sv(2).getValueAsUnits(Admin, false), 0.0);
    measure(7);
    EXPECT_EQ(clearer.calls, 2);
    // The clearer is a local and goes before the fixture's block, so it has to be taken off the
    // parameter here.
    block->getParameterBase(kMeter).removeListener(&clearer);
    // The SV forgot its deleted sensor binding: a read request reaches nothing.
    EXPECT_EQ(sv(2).sensorBinding, nullptr);
    sv(2).startSensorRead();
    EXPECT_EQ(datest::take(log), "");
}

}  // namespace

// The adapters between bound controls and the real mirror: subscription, delivery, routing of the
// mirror's aspects, requests and writes.
#include <functional>
#include <typeinfo>

#include "controls/binding/ControlSVT.h"
#include "core/values/KivDataType.h"
#include "tests/controls/ControlsTestSupport.h"

using namespace ctltest;
using Tarnhollow::GuiSV;
using Tarnhollow::NetPath;

namespace {
const std::string SV_GAIN = R"(\Preset\Zrn\SV\Gain)";
/// The quoted path of SV_GAIN as the unit and the mirror write it; the suffix and the closing quote follow.
const std::string SV_GAIN_Q = R"("\\Preset\Zrn\SV\Gain)";
const std::string SV_GAIN_REPLY = "subr " + SV_GAIN_Q + R"(\*" "-2.5 dB" "-2.5" "40" "-2.5")";
}  // namespace

using Adapter = UnitTest;

TEST_F(Adapter, AnEmptyPathSubscribesNothingAndLeavesItsControlWithoutAValue) {
    Probe<float> p;
    p.createSV(Tarnhollow::SV_ASPECT_UNITS, *manager, NetPath(), CT_SUBSCRIBE);
    ControlSVT<float>* a = p.getTypedControlSV();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(units.made.empty());  // no connection was even asked for
    EXPECT_EQ(a->getSVPath(), "\\");
    EXPECT_EQ(a->getAtSV(), nullptr);
    EXPECT_NO_THROW(a->unsubscribe());
    EXPECT_NO_THROW(a->requestValue(false));
    EXPECT_NO_THROW(a->setValue(1.f, p));
    EXPECT_EQ(failureOf([&] { a->getValue(); }), "ControlSVUnits cannot retrieve value as not valid");
    EXPECT_FALSE(p.hasValue());
    EXPECT_TRUE(p.log.empty());
}

TEST_F(Adapter, AControlTypeAboveFourIsRefusedBeforeAnyMirrorIsTouched) {
    for (int type : {5, 9}) {
        Probe<float> p;
        EXPECT_EQ(failureOf([&] {
                      p.createSV(Tarnhollow::SV_ASPECT_UNITS, *manager, path(SV_GAIN), CONTROL_TYPE(type));
                  }),
                  "ControlSV unknown control type while subscribing")
            << type;
        EXPECT_TRUE(OV4GuiControl::_allGuiControls.empty()) << type;
        EXPECT_NE(p.getControlSVParent(), nullptr) << "the control owns the adapter that failed";
        EXPECT_EQ(p.getControlSVParent()->getAtSV(), nullptr) << type;
    }
    EXPECT_TRUE(units.made.empty());
}

TEST_F(Adapter, AValueAlreadyMirroredIsDeliveredDuringCreateAsEnabledExistsThenValue) {
    Probe<float> first;
    first.createSV(Tarnhollow::SV_ASPECT_UNITS, *manager, path(SV_GAIN), CT_SUBSCRIBE);
    EXPECT_EQ(sent(), Lines{"sub " + SV_GAIN_Q + "\\*\"\n"});
    EXPECT_TRUE(first.log.empty());
    receive(SV_GAIN_REPLY);
    EXPECT_EQ(first.log, (std::vector<std::string>{"exists", "enabled", "value -2.5"}));

    Probe<float> second;
    second.createSV(Tarnhollow::SV_ASPECT_UNITS, *manager, path(SV_GAIN), CT_SUBSCRIBE);
    EXPECT_EQ(second.log, (std::vector<std::string>{"enabled", "exists", "value -2.5"}));
    EXPECT_TRUE(second.hasValue());
    EXPECT_EQ(second.getValue(), -2.5f);
    EXPECT_TRUE(sent().empty()) << "the shared mirror was already subscribed";
}

TEST_F(Adapter, OnlyTextAdaptersOfTypesZeroAndOneMakeTheMirrorAString) {
    for (int type = 0; type <= 4; ++type) {
        const std::string sv = R"(\Preset\Zrn\SV\Text)" + std::to_string(type);
        Probe<std::string> text;
        text.createSV(Tarnhollow::SV_ASPECT_STRING, *manager, path(sv), CONTROL_TYPE(type));
        const bool string = text.getControlSVParent()->getAtSV()->getRawDataType() == OV4::KIV_STRING;
        EXPECT_EQ(string, type <= 1) << type;

        Probe<float> units;
        units.createSV(Tarnhollow::SV_ASPECT_UNITS, *manager, path(sv + "Units"), CONTROL_TYPE(type));
        EXPECT_NE(units.getControlSVParent()->getAtSV()->getRawDataType(), OV4::KIV_STRING) << type;
    }
}

TEST_F(Adapter, TheHandlerTakesOnlyItsOwnValidValueAspectAndTheSwitches) {
    Probe<float> p;
    p.createSV(Tarnhollow::SV_ASPECT_UNITS, *manager, path(SV_GAIN), CT_SUBSCRIBE);
    ControlSVT<float>* a = p.getTypedControlSV();
    GuiSV& mirror = *a->getAtSV();
    for (int foreign : {0, 2, 9}) {
        EXPECT_EQ(failureOf([&] { a->onSVChangeHandler(mirror, Tarnhollow::SV_ASPECT_TYPE(foreign)); }),
                  "ControlSV SV handler expected native aspect type")
            << foreign;
    }
    EXPECT_EQ(failureOf([&] { a->onSVChangeHandler(mirror, Tarnhollow::SV_ASPECT_UNITS); }),
              "ControlSV SV handler underlying value not valid");
    for (int ignored : {3, 4, 5, 8, 10, 31}) {
        EXPECT_EQ(failureOf([&] { a->onSVChangeHandler(mirror, Tarnhollow::SV_ASPECT_TYPE(ignored)); }),
                  "(none)");
    }
    EXPECT_TRUE(p.log.empty());

    receive(SV_GAIN_REPLY);
    p.log.clear();
    a->onSVChangeHandler(mirror, Tarnhollow::SV_ASPECT_ENABLED);
    a->onSVChangeHandler(mirror, Tarnhollow::SV_ASPECT_EXISTS);
    a->onSVChangeHandler(mirror, Tarnhollow::SV_ASPECT_UNITS);
    EXPECT_EQ(p.log, (std::vector<std::string>{"enabled", "exists", "value -2.5"}));
}

TEST_F(Adapter, AFailureInsideTheMirrorsCallbackBecomesADiagnostic) {
    struct Throwing : Probe<float> {
        void updateControl(float const&) override { throw OV4::OV4Exception("boom"); }
    } p;
    p.createSV(Tarnhollow::SV_ASPECT_UNITS, *manager, path(SV_GAIN), CT_SUBSCRIBE);
    EXPECT_NO_THROW(receive(SV_GAIN_REPLY));
    EXPECT_EQ(traces, Lines{R"(ControlSV \\unit\Preset\Zrn\SV\Gain: boom)"});
    EXPECT_FALSE(p.hasValue());
}

TEST_F(Adapter, ValueAndMeterRequestsAreAllowedOnlyForTheirControlTypes) {
    struct Case {
        int type;
        bool value, meter;
    };
    const Case cases[] = {
        {0, true, false}, {1, false, false}, {2, false, false}, {3, true, true}, {4, true, true}};
    for (const Case& c : cases) {
        const std::string sv = R"(\Preset\Zrn\SV\Level)" + std::to_string(c.type);
        const std::string q = R"("\\Preset\Zrn\SV\Level)" + std::to_string(c.type);
        Probe<float> p;
        p.createSV(Tarnhollow::SV_ASPECT_UNITS, *manager, path(sv), CONTROL_TYPE(c.type));
        ControlSVT<float>* a = p.getTypedControlSV();
        sent();
        if (c.value) {
            a->requestValue(true);
            a->requestValue(false);
            EXPECT_EQ(sent(), (Lines{"get " + q + "\\$\"\n", "get " + q + "\\f\"\n"})) << c.type;
        } else {
            EXPECT_EQ(failureOf([&] { a->requestValue(true); }),
                      "ControlSV unknown control type while requesting value")
                << c.type;
        }
        if (c.meter) {
            a->requestMeterValue(false);
            a->requestMeterValue(true);
            EXPECT_EQ(sent(), (Lines{"asyncget " + q + "\\f\"\n", "asyncget " + q + "\\$\"\n"})) << c.type;
        } else {
            EXPECT_EQ(failureOf([&] { a->requestMeterValue(false); }),
                      "ControlSV unknown control type while requesting meter")
                << c.type;
        }
        EXPECT_TRUE(sent().empty()) << c.type;
    }
}

TEST_F(Adapter, WritesGoOutTypedAndTheDisplayFollowsOnlyTheUnitsReply) {
    Probe<float> p;
    p.createSV(Tarnhollow::SV_ASPECT_UNITS, *manager, path(SV_GAIN), CT_SUBSCRIBE);
    receive(SV_GAIN_REPLY);
    sent();
    ControlSVT<float>* a = p.getTypedControlSV();
    a->setValue(2.5f, p);
    a->bumpValue(0.5f, p);
    a->stepValue(-1.f, p);
    EXPECT_EQ(sent(), (Lines{"set " + SV_GAIN_Q + "\\f\" \"2.5\"\n", "bump " + SV_GAIN_Q + "\\f\" \"0.5\"\n",
                             "bump " + SV_GAIN_Q + "\\step\" \"-1\"\n"}));
    EXPECT_EQ(p.values(), std::vector<std::string>{"-2.5"});
    receive("setr " + SV_GAIN_Q + R"(\f" "2.5")");
    EXPECT_EQ(p.values(), (std::vector<std::string>{"-2.5", "2.5"}));

    Probe<std::string> text;
    text.createSV(Tarnhollow::SV_ASPECT_STRING, *manager, path(R"(\Node\Wizard\SV\Name)"), CT_SUBSCRIBE);
    sent();
    text.getTypedControlSV()->setValue("Rock & Roll", text);
    EXPECT_EQ(sent(), Lines{R"(set "\\Node\Wizard\SV\Name\$" "Rock & Roll")"
                            "\n"});
    EXPECT_TRUE(text.values().empty());
}

TEST_F(Adapter, ASetThatNeverWentOutLeavesTheMirrorReportingOnlyChanges) {
    struct Case {
        char const* name;
        char const* variable;
        char const* value;
        bool connected;
    };
    // Text adapters, so that a value can hold what the console line cannot carry.
    const Case cases[] = {
        {"a value the line cannot carry", R"(\Node\Wizard\SV\Name)", "Rock \"n\" Roll", true},
        {"a path the line cannot carry", R"(\Node\Wizard\SV\Na"me)", "Rock", true},
        {"no connection", R"(\Node\Wizard\SV\Name)", "Rock", false},
    };
    const std::string nameReply = R"(subr "\\Node\Wizard\SV\Name\*" "RZ4" "0" "0" "0")";
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Probe<std::string> p;
        p.createSV(Tarnhollow::SV_ASPECT_STRING, *manager, path(c.variable), CT_SUBSCRIBE);
        GuiSV* mirror = p.getControlSVParent()->getAtSV();
        ASSERT_NE(mirror, nullptr);
        receive(nameReply);
        sent();
        if (!c.connected) {
            manager->reset();
            units.made.clear();
        }
        p.log.clear();
        p.getTypedControlSV()->setValue(c.value, p);
        EXPECT_EQ(mirror->getFlags(), 0u) << "no answer is awaited";
        if (!c.connected) continue;
        EXPECT_TRUE(sent().empty());
        receive(nameReply);
        EXPECT_TRUE(p.values().empty()) << "a report that repeats the value is no answer";
    }
}

// A set that waits behind one in flight counts as sent; when it is dropped instead, no answer
// comes, and the mirror must not go on reporting unchanged values.
TEST_F(Adapter, ASetDroppedBeforeItsAnswerEndsTheWaitForIt) {
    struct Case {
        char const* name;
        std::function<void()> drop;
        bool connected;  ///< the connection stays, and the control's next set goes out
    };
    const Case cases[] = {
        {"the connection is lost",
         [this] {
             device()->connectionLost();
             manager->process();
         },
         false},
        {"the unit ends the subscription", [this] { receive("unsub " + SV_GAIN_Q + R"(\f")"); }, true},
        {"the unit ends every subscription of the variable",
         [this] { receive("unsub " + SV_GAIN_Q + R"(\*")"); }, true},
        {"the output queue is full when the set in flight is answered",
         [this] {
             while (device()->sendMsgToOutputQueue("get \"x\"\n")) {
             }
             receive("setr " + SV_GAIN_Q + R"(\f")");
         },
         true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Probe<float> p;
        p.createSV(Tarnhollow::SV_ASPECT_UNITS, *manager, path(SV_GAIN), CT_SUBSCRIBE);
        GuiSV* mirror = p.getControlSVParent()->getAtSV();
        ASSERT_NE(mirror, nullptr);
        receive(SV_GAIN_REPLY);
        sent();
        p.getTypedControlSV()->setValue(1.f, p);
        p.getTypedControlSV()->setValue(2.f, p);
        EXPECT_EQ(sent(), Lines{"set " + SV_GAIN_Q + "\\f\" \"1\"\n"}) << "the second set waits its turn";
        ASSERT_NE(mirror->getFlags(), 0u) << "the answer is awaited";
        c.drop();
        EXPECT_EQ(mirror->getFlags(), 0u) << "no answer is awaited any more";
        sent();
        // Nothing of the dropped set holds back the control's next one.
        if (c.connected) {
            p.getTypedControlSV()->setValue(3.f, p);
            EXPECT_EQ(sent(), Lines{"set " + SV_GAIN_Q + "\\f\" \"3\"\n"});
        }
    }
}

TEST_F(Adapter, ADisabledControlGetsNoValuesButStillHearsEnabledAndExists) {
    Probe<float> p;
    p.createSV(Tarnhollow::SV_ASPECT_UNITS, *manager, path(SV_GAIN), CT_SUBSCRIBE);
    receive(SV_GAIN_REPLY);
    p.disable(false);
    p.log.clear();
    receive("set " + SV_GAIN_Q + R"(\f" "3")");
    EXPECT_TRUE(p.log.empty());
    receive("unsub " + SV_GAIN_Q + R"(\*")");
    EXPECT_EQ(p.log, (std::vector<std::string>{"disabled", "absent"}));
}

TEST_F(Adapter, TextFormsOfThePathNameTheUnitAndTheVariable) {
    Probe<float> p;
    p.createSV(Tarnhollow::SV_ASPECT_UNITS, *manager, path(SV_GAIN), CT_SUBSCRIBE);
    ControlSV* a = p.getControlSVParent();
    EXPECT_EQ(a->getSVPath(), R"(\\unit\Preset\Zrn\SV\Gain)");
    EXPECT_EQ(a->getSVRoot(), "Gain");
    EXPECT_EQ(a->getNetPath(), path(SV_GAIN));
}

TEST_F(Adapter, AControlOfTheOtherValueTypeCannotBeAttached) {
    Probe<float> p;
    EXPECT_THROW(p.createSV(Tarnhollow::SV_ASPECT_STRING, *manager, path(SV_GAIN), CT_SUBSCRIBE),
                 std::bad_cast);
    EXPECT_EQ(p.getControlSVParent(), nullptr);
    EXPECT_TRUE(OV4GuiControl::_allGuiControls.empty());

    Probe<std::string> text;
    text.createSV(Tarnhollow::SV_ASPECT_STRING, *manager, path(SV_GAIN), CT_SUBSCRIBE);
    EXPECT_EQ(failureOf([&] { p.initWithControlSV(*text.getControlSVParent()); }),
              "Expected parent while initilialising OV4GuiControl");
    EXPECT_EQ(p.getControlSVParent(), nullptr);
}

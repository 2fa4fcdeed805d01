// Bindings without a view: what they hand over, in which order, and their writes.
#include <cmath>
#include <cstdint>
#include <limits>

#include "controls/binding/ControlSV.h"
#include "controls/binding/OV4GuiAttribute.h"
#include "controls/binding/OV4GuiSVPercent.h"
#include "controls/binding/OV4GuiSVString.h"
#include "controls/binding/OV4GuiSVUnits.h"
#include "tests/controls/ControlsTestSupport.h"

using namespace ctltest;

namespace {
// As in the messages, the `_Q` forms leave their quote open for the suffix that each test appends.
const std::string UNITS_GAIN = R"(\Preset\Zrn\SV\Gain)";
const std::string UNITS_GAIN_Q = R"("\\Preset\Zrn\SV\Gain)";
const std::string NAME = R"(\Node\Wizard\SV\Name)";
const std::string NAME_Q = R"("\\Node\Wizard\SV\Name)";
}  // namespace

using Bindings = UnitTest;

TEST_F(Bindings, NumbersAreHandedOverConvertedToTheVariablesType) {
    float f = -1;
    double d = -1;
    int i = -1, percent = -1;
    bool b = false;
    // Five bindings of different types share one path. The units bindings take their value from
    // the `\f` message and the percent binding from `\%`, so each case below sends both.
    std::unique_ptr<OV4GuiSVUnits<float>> fb(
        OV4GuiSVUnits<float>::create(*manager, path(UNITS_GAIN), &f, CT_SUBSCRIBE));
    std::unique_ptr<OV4GuiSVUnits<double>> db(
        OV4GuiSVUnits<double>::create(*manager, path(UNITS_GAIN), &d, CT_SUBSCRIBE));
    std::unique_ptr<OV4GuiSVUnits<int>> ib(
        OV4GuiSVUnits<int>::create(*manager, path(UNITS_GAIN), &i, CT_SUBSCRIBE));
    std::unique_ptr<OV4GuiSVUnits<bool>> bb(
        OV4GuiSVUnits<bool>::create(*manager, path(UNITS_GAIN), &b, CT_SUBSCRIBE));
    std::unique_ptr<OV4GuiSVPercent<int>> pb(
        OV4GuiSVPercent<int>::create(*manager, path(UNITS_GAIN), &percent, CT_SUBSCRIBE));
    receive("subr " + UNITS_GAIN_Q + R"(\*" "x" "7" "7" "7")");  // enables the bindings

    // The integer limits are the expected results for figures that an int cannot hold, where a
    // bare cast from float would be undefined behaviour.
    const int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    struct Case {
        const char* text;
        int asInt;
        bool asBool;
    };
    // Integers are cut toward zero, so -2.7 gives -2 and -0.5 gives 0; 1e20 and -1e20 stop at the
    // limits, and nan gives 0. A bool asks only whether the figure differs from zero, so 0.001 is
    // true although its integer is 0, and nan is true as well.
    const Case cases[] = {
        {"-2.7", -2, true}, {"2.9", 2, true},     {"0", 0, false},       {"0.001", 0, true},
        {"nan", 0, true},   {"1e20", kMax, true}, {"-1e20", kMin, true}, {"-0.5", 0, true},
    };
    for (const Case& c : cases) {
        receive({"set " + UNITS_GAIN_Q + "\\f\" \"" + c.text + "\"",
                 "set " + UNITS_GAIN_Q + "\\%\" \"" + c.text + "\""});
        // The expected figure is narrowed to float first, because the double binding too receives
        // a value that has passed through a float.
        const float asFloat = static_cast<float>(std::atof(c.text));
        EXPECT_EQ(i, c.asInt) << c.text;
        EXPECT_EQ(percent, c.asInt) << c.text;
        EXPECT_EQ(b, c.asBool) << c.text;
        // A nan is unequal even to itself, so it needs its own check.
        if (std::isnan(asFloat)) {
            EXPECT_TRUE(std::isnan(f) && std::isnan(d)) << c.text;
        } else {
            EXPECT_EQ(f, asFloat) << c.text;
            EXPECT_EQ(d, static_cast<double>(asFloat)) << c.text;
        }
    }
    receive("set " + UNITS_GAIN_Q + R"(\f" "0.1")");
    // 0.1 as a float, widened again, is about 0.1000000015 and not the double 0.1.
    EXPECT_NE(d, 0.1) << "a double binding sees the value through float precision";
    EXPECT_EQ(d, static_cast<double>(0.1f));
}

TEST_F(Bindings, AValueGoesToTheFunctionThenTheFunctionWithBindingThenTheVariable) {
    std::string variable;
    std::vector<std::string> calls;
    // Each callback records the variable as it finds it. The empty text after the slash in both
    // records proves that the variable is written last, so a callback must use its argument and
    // not the variable.
    OV4GuiSVT<std::string, std::string> binding(
        &variable, [&](std::string v) { calls.push_back("function " + v + " / " + variable); },
        [&](std::string v, OV4GuiControl* who) {
            calls.push_back("binding " + v + " / " + variable);
            EXPECT_EQ(who, &binding);
        });
    binding.createSV(Tarnhollow::SV_ASPECT_STRING, *manager, path(NAME), CT_SUBSCRIBE);
    receive("subr " + NAME_Q + R"(\*" "RZ4" "0" "0" "0")");
    EXPECT_EQ(calls, (Lines{"function RZ4 / ", "binding RZ4 / "}));
    EXPECT_EQ(variable, "RZ4");
}

TEST_F(Bindings, ABindingWhoseValueIsMirroredFillsItsVariableDuringCreate) {
    float first = 0, second = 0;
    std::unique_ptr<OV4GuiSVUnits<float>> a(
        OV4GuiSVUnits<float>::create(*manager, path(UNITS_GAIN), &first, CT_SUBSCRIBE));
    receive("subr " + UNITS_GAIN_Q + R"(\*" "4 dB" "4" "60" "4")");
    sent();
    std::unique_ptr<OV4GuiSVUnits<float>> b(
        OV4GuiSVUnits<float>::create(*manager, path(UNITS_GAIN), &second, CT_SUBSCRIBE));
    // The first binding's mirror already holds 4, so the second is filled before `create` returns
    // and no message goes out.
    EXPECT_EQ(second, 4.f);
    EXPECT_TRUE(sent().empty());

    std::vector<int> seen;
    // The callback runs inside `create`, before `c` owns the binding, so such a callback must not
    // reach for the pointer that is still being set.
    std::unique_ptr<OV4GuiSVUnits<int>> c(OV4GuiSVUnits<int>::create(
        *manager, path(UNITS_GAIN), [&](int v) { seen.push_back(v); }, CT_SUBSCRIBE));
    EXPECT_EQ(seen, std::vector<int>{4});
}

TEST_F(Bindings, AStringBindingWithNothingToFillOnlyWrites) {
    // With a null variable the binding has nowhere to put a value, yet it still subscribes,
    // because its writes wait until the unit's reply has enabled it.
    std::unique_ptr<OV4GuiSVString> writer(
        OV4GuiSVString::create(*manager, path(NAME), static_cast<std::string*>(nullptr), CT_SUBSCRIBE));
    sent();
    // A write before that is dropped and not queued: after the reply only "Stage left" goes out.
    writer->setValue("early");  // not yet enabled by the unit
    EXPECT_TRUE(sent().empty());
    receive("subr " + NAME_Q + R"(\*" "RZ4" "0" "0" "0")");
    writer->setValue("Stage left");
    EXPECT_EQ(sent(), Lines{"set " + NAME_Q +
                            R"(\$" "Stage left")"
                            "\n"});
    // Disabling the binding from this side stops its writes just as the missing reply did.
    writer->disable(false);
    writer->setValue("ignored");
    EXPECT_TRUE(sent().empty());
}

TEST_F(Bindings, AnAttributeBindingHandsOverTheAttributesTextWithTheBinding) {
    std::vector<std::pair<std::string, OV4GuiControl*>> seen;
    std::unique_ptr<OV4GuiAttribute> attribute(
        OV4GuiAttribute::create2(*manager, path(R"(\Node\AT\Software_Version)"),
                                 [&](std::string v, OV4GuiControl* who) { seen.emplace_back(v, who); }));
    // Creating the binding has already sent the subscription; asking for the value adds the `get`,
    // so the two lines come in this order.
    attribute->getControlSVParent()->getAttributeValue();
    EXPECT_EQ(sent(), (Lines{R"(sub "\\Node\AT\Software_Version\*")"
                             "\n",
                             R"(get "\\Node\AT\Software_Version")"
                             "\n"}));
    receive(R"(get "\\Node\AT\Software_Version" "2.4.1")");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, "2.4.1");
    EXPECT_EQ(seen[0].second, attribute.get());
    // Attribute bindings are not in the registry that resubscription walks, so nothing is sent and
    // the callback is not called again.
    OV4Node().resubscribe();
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(Bindings, WithoutImmediateDeliveryAValueWaitsForTheNextUpdate) {
    float value = 0;
    std::unique_ptr<OV4GuiSVUnits<float>> binding(
        OV4GuiSVUnits<float>::create(*manager, path(UNITS_GAIN), &value, CT_SUBSCRIBE));
    // From here an arriving value only marks the binding as pending, and `update` hands it over.
    // Between two updates 4 and then 5 arrive; the variable goes from 0 straight to 5.
    binding->setImmediate(false);
    receive("subr " + UNITS_GAIN_Q + R"(\*" "4 dB" "4" "60" "4")");
    EXPECT_EQ(value, 0.f);
    EXPECT_TRUE(binding->isPending());
    receive("set " + UNITS_GAIN_Q + R"(\f" "5")");
    binding->update(0.f);
    EXPECT_EQ(value, 5.f) << "the current value, not the first one that arrived";
    EXPECT_FALSE(binding->isPending());

    // The 6 is pending when the unit disables the control. The update finds it unreadable, leaves
    // the variable at 5 and clears the pending mark, so the 6 is not kept for later.
    receive("set " + UNITS_GAIN_Q + R"(\f" "6")");
    receive("set " + UNITS_GAIN_Q + R"(\Enabled" "false")");
    binding->update(0.f);  // no longer readable: dropped
    EXPECT_EQ(value, 5.f);
    EXPECT_FALSE(binding->isPending());
}

TEST_F(Bindings, AFailedCreateLeavesNothingBehind) {
    float value = 0;
    // Both calls throw out of `create`, so the caller gets no pointer to own. The first fails on
    // the control type, the second on the protocol of its path.
    EXPECT_EQ(
        failureOf([&] { OV4GuiSVUnits<float>::create(*manager, path(UNITS_GAIN), &value, CONTROL_TYPE(7)); }),
        "ControlSV unknown control type while subscribing");
    Tarnhollow::NetPath other(Tarnhollow::NetPath::NP_PROTOCOL(1));
    other.setNode("unit").setVD("Preset").addObject("Zrn").setSV("Gain");
    EXPECT_EQ(failureOf([&] {
                  OV4GuiSVString::create(*manager, other, static_cast<std::string*>(nullptr), CT_SUBSCRIBE);
              }),
              "Unknown protocol");
}

TEST_F(Bindings, TheUnitsAnswerToASetIsHandedOverAlsoWhenItKeptItsValue) {
    const std::string amountQ = R"("\\Preset\Back Line Delay\SV\Amount)";
    std::vector<std::string> seen;
    std::unique_ptr<OV4GuiSVString> amount(OV4GuiSVString::create(
        *manager, path(R"(\Preset\Back Line Delay\SV\Amount)"), [&](std::string v) { seen.push_back(v); },
        CT_SUBSCRIBE));
    receive("subr " + amountQ + R"(\*" "100.00/112.60/34.30" "100" "100" "100")");
    sent();
    // The mirror is the shared object that holds the unit's value; its flags show whether an
    // answer is still awaited.
    Tarnhollow::GuiSV* mirror = amount->getControlSVParent()->getAtSV();
    ASSERT_NE(mirror, nullptr);

    // The order of the cases matters, since each starts from the value the one before left. The
    // first two answers repeat the 100 from the subscription, 50ms really changes the value, and
    // -5ms gets the same 50 back.
    const struct {
        const char* typed;
        const char* answer;
    } cases[] = {
        {"150ms", "100.00/112.60/34.30"},  // past the maximum: the unit keeps 100
        {"100.01ms", "100.00/112.60/34.30"},
        {"50ms", "50.00/56.30/17.15"},
        {"-5ms", "50.00/56.30/17.15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        seen.clear();
        amount->setValue(c.typed);
        EXPECT_EQ(sent(), Lines{"set " + amountQ + R"(\$" ")" + c.typed + "\"\n"});
        // The `setr` answer reaches the callback even when its text equals the mirrored one, so a
        // box that shows "150ms" can return to what the unit kept.
        receive("setr " + amountQ + R"(\$" ")" + c.answer + "\"");
        EXPECT_EQ(seen, std::vector<std::string>{c.answer});
        // Answered: the mirror reports changes only again.
        receive("set " + amountQ + R"(\$" ")" + c.answer + "\"");
        EXPECT_EQ(seen.size(), 1u);
        EXPECT_EQ(mirror->getFlags(), 0u);
    }
}

TEST_F(Bindings, AMirrorKeepsItsOwnNotifySettingAfterTheAnswersAndWhenAWriterGoes) {
    const std::string nameQ = NAME_Q;
    std::vector<std::string> all;
    // Made first, this binding gives the shared mirror its own notify-unchanged setting.
    std::unique_ptr<OV4GuiSVString> everyReply(OV4GuiSVString::create(
        *manager, path(NAME), [&](std::string v) { all.push_back(v); }, CT_SUBSCRIBE_NOTIFY_ALL));
    std::unique_ptr<OV4GuiSVString> writer(
        OV4GuiSVString::create(*manager, path(NAME), static_cast<std::string*>(nullptr), CT_SUBSCRIBE));
    receive("subr " + nameQ + R"(\*" "RZ4" "0" "0" "0")");
    Tarnhollow::GuiSV* mirror = writer->getControlSVParent()->getAtSV();
    // This mirror asks for unchanged values on its own account. The answer to a write must bring
    // back these flags and not simply clear them, or the first binding would stop hearing repeated
    // values.
    const uint32_t own = mirror->getFlags();
    ASSERT_TRUE(own & Tarnhollow::GuiSV::FLAG_NOTIFY_UNCHANGED);
    writer->setValue("Stage left");
    receive("setr " + nameQ + R"(\$" "RZ4")");
    EXPECT_EQ(mirror->getFlags(), own);

    // A plain mirror whose writer goes before the answer is a plain mirror again.
    std::unique_ptr<OV4GuiSVUnits<float>> reader(
        OV4GuiSVUnits<float>::create(*manager, path(UNITS_GAIN), static_cast<float*>(nullptr), CT_SUBSCRIBE));
    // A string writer and a float reader on one path share the mirror, so the writer's wait for an
    // answer shows in the flags seen through the reader.
    std::unique_ptr<OV4GuiSVString> gainWriter(
        OV4GuiSVString::create(*manager, path(UNITS_GAIN), static_cast<std::string*>(nullptr), CT_SUBSCRIBE));
    receive("subr " + UNITS_GAIN_Q + R"(\*" "4 dB" "4" "60" "4")");
    Tarnhollow::GuiSV* gain = reader->getControlSVParent()->getAtSV();
    gainWriter->setValue("9 dB");
    EXPECT_TRUE(gain->getFlags() & Tarnhollow::GuiSV::FLAG_NOTIFY_UNCHANGED) << "the answer is awaited";
    // No answer has come, so the writer's destruction has to take back the flag it set. Left in
    // place, it would keep the mirror reporting unchanged values to the reader.
    gainWriter.reset();
    EXPECT_EQ(gain->getFlags(), 0u);
}
